#include "report/PageBlocks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "ebomkit/ToolError.h"

namespace ebomkit {

PageBlocks::PageBlocks() { texts_.Insert(""); }

uint32_t PageBlocks::Text(std::string_view text) { return static_cast<uint32_t>(texts_.Insert(text).first); }

void PageBlocks::Add(const std::string& name, const char* type, size_t count, size_t width, const void* values) {
  const size_t offset = bytes_.size();
  bytes_.resize(offset + count * width);
  const auto* in = static_cast<const unsigned char*>(values);
  char* out = &bytes_[offset];
  // Byte b of value i goes to out[b * count + i], least significant first,
  // whatever the byte order of this machine.
  for (size_t i = 0; i < count; ++i) {
    uint64_t v = 0;
    if (width == 8) {
      std::memcpy(&v, in + 8 * i, 8);
    } else if (width == 4) {
      uint32_t w = 0;
      std::memcpy(&w, in + 4 * i, 4);
      v = w;
    } else {
      v = in[i];
    }
    for (size_t b = 0; b < width; ++b) out[b * count + i] = static_cast<char>((v >> (8 * b)) & 0xff);
  }
  blocks_.push_back({name, type, count, offset});
}

void PageBlocks::AddU8(const std::string& name, const std::vector<uint8_t>& values) {
  Add(name, "u8", values.size(), 1, values.data());
}
void PageBlocks::AddU32(const std::string& name, const std::vector<uint32_t>& values) {
  Add(name, "u32", values.size(), 4, values.data());
}
void PageBlocks::AddI32(const std::string& name, const std::vector<int32_t>& values) {
  Add(name, "i32", values.size(), 4, values.data());
}
void PageBlocks::AddF64(const std::string& name, const std::vector<double>& values) {
  static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559, "IEEE doubles");
  Add(name, "f64", values.size(), 8, values.data());
}

std::string PageBlocks::Finish(JsonWriter& json) {
  // The texts last, each ended by a NUL byte, which no text of an XML file
  // holds.
  const size_t offset = bytes_.size();
  for (size_t i = 0; i < texts_.Size(); ++i) {
    std::string_view text = texts_.Text(i);
    bytes_.append(text.data(), text.size());
    bytes_ += '\0';
  }
  blocks_.push_back({"texts", "text", texts_.Size(), offset});

  // One zlib stream, "deflate" to the browser's DecompressionStream.
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) throw ToolError("the report page's data cannot be compressed");
  std::string packed(std::max<size_t>(bytes_.size() / 4, 65536), '\0');
  const size_t step = size_t{1} << 30;  // what one call of zlib takes at most
  size_t in = 0;
  int status = Z_OK;
  for (;;) {
    if (z.avail_in == 0 && in < bytes_.size()) {
      const size_t take = std::min(step, bytes_.size() - in);
      z.next_in = reinterpret_cast<Bytef*>(&bytes_[in]);
      z.avail_in = static_cast<uInt>(take);
      in += take;
    }
    if (z.total_out == packed.size()) packed.resize(packed.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(&packed[z.total_out]);
    z.avail_out = static_cast<uInt>(std::min(step, packed.size() - z.total_out));
    status = deflate(&z, in == bytes_.size() ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_END || (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0))) break;
  }
  const size_t total = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw ToolError("the report page's data cannot be compressed");
  packed.resize(total);

  json.Key("data");
  json.BeginObject();
  json.Field("compression", "deflate");
  json.Key("size");
  json.Integer(static_cast<long long>(bytes_.size()));
  json.Key("blocks");
  json.BeginArray();
  for (const Block& b : blocks_) {
    json.BeginArray();
    json.String(b.name);
    json.String(b.type);
    json.Integer(static_cast<long long>(b.count));
    json.Integer(static_cast<long long>(b.offset));
    json.EndArray();
  }
  json.EndArray();
  json.EndObject();
  std::string().swap(bytes_);
  return Base64(packed);
}

std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace ebomkit
