#include "report/PageBlocks.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "ebomkit/ToolError.h"

namespace ebomkit {

// Deflates the pieces it is given, in order, into one zlib stream: on a
// thread of its own while they come, or all at the end where no thread can
// be started.
class PageBlocks::Packer {
 public:
  Packer() {
    if (deflateInit(&z_, 6) != Z_OK) return;
    started_ = true;
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Finish deflates on the caller's thread.
    }
  }

  ~Packer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable()) worker_.join();
    if (started_) deflateEnd(&z_);
  }

  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void Put(std::string piece) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_.push_back(std::move(piece));
    }
    ready_.notify_one();
  }

  // No piece comes after this.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_ = true;
    }
    ready_.notify_one();
  }

  // The whole stream, once closed.
  std::string Finish() {
    if (worker_.joinable())
      worker_.join();
    else if (started_)
      Run();
    if (error_) std::rethrow_exception(error_);
    if (status_ != Z_STREAM_END) throw ToolError("the report page's data cannot be compressed");
    packed_.resize(z_.total_out);
    return std::move(packed_);
  }

 private:
  void Run() {
    try {
      for (;;) {
        std::string piece;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ready_.wait(lock, [this] { return stop_ || last_ || !pieces_.empty(); });
          if (stop_) return;
          if (pieces_.empty()) break;
          piece = std::move(pieces_.front());
          pieces_.pop_front();
        }
        if (!Deflate(piece, Z_NO_FLUSH)) return;
      }
      std::string none;
      Deflate(none, Z_FINISH);
    } catch (...) {  // no memory for the output
      error_ = std::current_exception();
    }
  }

  // Takes all of bytes (Z_NO_FLUSH) or ends the stream (Z_FINISH); false
  // when zlib fails.
  bool Deflate(std::string& bytes, int flush) {
    if (flush == Z_NO_FLUSH && bytes.empty()) return true;
    const size_t step = size_t{1} << 30;  // what one call of zlib takes at most
    size_t in = 0;
    for (;;) {
      if (z_.avail_in == 0 && in < bytes.size()) {
        const size_t take = std::min(step, bytes.size() - in);
        z_.next_in = reinterpret_cast<Bytef*>(&bytes[in]);
        z_.avail_in = static_cast<uInt>(take);
        in += take;
      }
      if (z_.total_out == packed_.size()) packed_.resize(std::max<size_t>(2 * packed_.size(), 65536));
      z_.next_out = reinterpret_cast<Bytef*>(&packed_[z_.total_out]);
      z_.avail_out = static_cast<uInt>(std::min(step, packed_.size() - z_.total_out));
      status_ = deflate(&z_, flush);
      if (status_ == Z_STREAM_END) return true;
      if (status_ != Z_OK && status_ != Z_BUF_ERROR) return false;
      // Every byte taken, with room left for what it gave: the piece is in.
      if (flush == Z_NO_FLUSH && in == bytes.size() && z_.avail_in == 0 && z_.avail_out > 0) return true;
      if (status_ == Z_BUF_ERROR && z_.avail_out > 0) return false;  // no progress, none possible
    }
  }

  z_stream z_{};
  bool started_ = false;
  int status_ = Z_OK;
  std::string packed_;
  std::exception_ptr error_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> pieces_;
  bool last_ = false;
  bool stop_ = false;
  std::thread worker_;  // last: started once the rest is in place
};

PageBlocks::PageBlocks() : packer_(std::make_unique<Packer>()) { texts_.Insert(""); }

PageBlocks::~PageBlocks() = default;

uint32_t PageBlocks::Text(std::string_view text) { return static_cast<uint32_t>(texts_.Insert(text).first); }

void PageBlocks::Add(const std::string& name, const char* type, size_t count, size_t width, const void* values) {
  std::string piece(count * width, '\0');
  const auto* in = static_cast<const unsigned char*>(values);
  char* out = piece.data();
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
  blocks_.push_back({name, type, count, size_});
  size_ += piece.size();
  packer_->Put(std::move(piece));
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
void PageBlocks::AddF32(const std::string& name, const std::vector<float>& values) {
  static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "IEEE floats");
  Add(name, "f32", values.size(), 4, values.data());
}
void PageBlocks::AddF64(const std::string& name, const std::vector<double>& values) {
  static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559, "IEEE doubles");
  Add(name, "f64", values.size(), 8, values.data());
}

void PageBlocks::Close() {
  if (closed_) return;
  // The texts last, each ended by a NUL byte, which no text of an XML file
  // holds.
  std::string texts;
  for (size_t i = 0; i < texts_.Size(); ++i) {
    std::string_view text = texts_.Text(i);
    texts.append(text.data(), text.size());
    texts += '\0';
  }
  blocks_.push_back({"texts", "text", texts_.Size(), size_});
  size_ += texts.size();
  packer_->Put(std::move(texts));
  packer_->Close();
  closed_ = true;
}

std::string PageBlocks::Finish(JsonWriter& json) {
  Close();
  // One zlib stream, "deflate" to the browser's DecompressionStream.
  const std::string packed = packer_->Finish();

  json.Key("data");
  json.BeginObject();
  json.Field("compression", "deflate");
  json.Key("size");
  json.Integer(static_cast<long long>(size_));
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
