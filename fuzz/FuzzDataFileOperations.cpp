// Data files made from scratch by random calls of the data file generator:
// entries with any file path, properties of the accepted names and others,
// values of any bytes (control characters, markup, quotes, invalid UTF-8),
// saves in between. Every file it saves is read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "VEKFuzzInput.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKReadBack.h"

namespace {

constexpr int kMostOperations = 512;
constexpr size_t kLongestText = 64;

const char* const kNames[] = {"OriginalVolume", "OriginalArea", "QMXFilePath", "Gx", "Gy", "Gz",
                              "TranslationTime", "OriginalType", "COGx", "COGy", "COGz", "FilePath", "x"};

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Mostly texts heavy in what the writer escapes; sometimes raw bytes.
  std::string Text() {
    static const char* const kPieces[] = {"&", "<", ">", "\"", "'", "R&D", "\t", "\n", "\r", "]]>",
                                          "C:/p/a.VEKPart", " ", "\xc3\xa4", "\xf0\x9f\x94\xa7", "-1.5"};
    std::string out;
    const size_t length = Byte() % (kLongestText + 1);
    const bool raw = Byte() % 8 == 0;
    for (size_t i = 0; i < length; ++i) {
      if (raw) {
        const char c = static_cast<char>(Byte());
        if (c) out.push_back(c);
      } else {
        out += kPieces[Byte() % (sizeof kPieces / sizeof *kPieces)];
      }
    }
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  VEKOrbXMLDataFileGeneration generator;
  generator.CreateDocument();
  const std::string saved = VEKFuzzScratchPath("data.xml");
  const std::string again = VEKFuzzScratchPath("data-again.xml");
  for (int step = 0; step < kMostOperations && !in.Done(); ++step) {
    switch (in.Byte() % 4) {
      case 0: generator.AddDocument(in.Text().c_str()); break;
      case 1:
      case 2: {
        const char* name = kNames[in.Byte() % (sizeof kNames / sizeof *kNames)];
        generator.AddAttribute(name, in.Text().c_str());
        break;
      }
      case 3:
        ::unlink(saved.c_str());
        if (generator.SaveDocument(saved.c_str()) == S_OK) vekreadback::DataFile(saved, again);
        break;
    }
  }
  ::unlink(saved.c_str());
  if (generator.SaveDocument(saved.c_str()) == S_OK) vekreadback::DataFile(saved, again);
  return 0;
}
