// The report page's data in compact form: every text once in one table, the
// numbers in typed blocks, all of them deflated together and written as
// base64 into the page. The page's script reads the blocks back by the table
// of blocks that goes into the page's JSON header.
//
// A block of numbers is written with its bytes shuffled: first byte 0 of
// every value, then byte 1 of every value, and so on (little-endian values).
// Indices and coordinates that grow slowly then give long runs of equal high
// bytes, which deflate packs into a few bits.
//
// Each block is deflated on a thread of the blocks' own as soon as it is
// added, while the page's other data is made; Close adds the texts, Finish
// waits for the last of them. The stream is the one a single deflate of all
// the bytes gives: zlib's output depends on the bytes, not on the pieces
// they come in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ebomkit/JsonWriter.h"
#include "ebomkit/TextIndex.h"

namespace ebomkit {

class PageBlocks {
 public:
  PageBlocks();
  ~PageBlocks();
  PageBlocks(const PageBlocks&) = delete;
  PageBlocks& operator=(const PageBlocks&) = delete;

  // The number of text in the table, added when new. The empty text is 0.
  uint32_t Text(std::string_view text);

  void AddU8(const std::string& name, const std::vector<uint8_t>& values);
  void AddU32(const std::string& name, const std::vector<uint32_t>& values);
  void AddI32(const std::string& name, const std::vector<int32_t>& values);
  void AddF32(const std::string& name, const std::vector<float>& values);
  void AddF64(const std::string& name, const std::vector<double>& values);

  // Adds the table of texts: no block or text comes after it. Its deflating
  // goes on while the caller does other work.
  void Close();

  // Closes the blocks if they are not, and writes the key "data" with the
  // table of blocks ({"compression", "size", "blocks": [[name, type, count,
  // offset], ...]}; the text table is
  // the block "texts" of type "text", its texts each ended by a NUL byte),
  // and returns the base64 text of the deflated blocks. Throws ToolError when
  // the compression fails, std::bad_alloc when memory runs out.
  std::string Finish(JsonWriter& json);

 private:
  class Packer;

  void Add(const std::string& name, const char* type, size_t count, size_t width, const void* values);

  struct Block {
    std::string name;
    const char* type;
    size_t count;
    size_t offset;
  };
  TextIndex<char> texts_;
  std::vector<Block> blocks_;
  size_t size_ = 0;  // bytes of the blocks so far
  bool closed_ = false;
  std::unique_ptr<Packer> packer_;
};

// Standard base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

}  // namespace ebomkit
