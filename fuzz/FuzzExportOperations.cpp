// Random sequences of export interface operations with random arguments, in
// whatever order, on one component found and created as a host does: texts of
// any UTF-16 units (control characters, lone surrogates included), absent or
// present optional arguments, positions and offsets of any bit pattern, saves
// in between. The component must never crash, hang or leak, and every file a
// save writes is read back by every reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VEKCollections.h"
#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKFuzzInput.h"
#include "VEKPexXMLFactory.h"
#include "VEKReadBack.h"
#include "VEKUnicodeString.h"

namespace {

constexpr int kMostOperations = 256;
constexpr size_t kLongestText = 48;

// Reads the input front to back; past its end every value is zero.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Most significant byte first: 00 00 01 02 gives 258 and FF FF FF FF gives -1. The value is
  // built unsigned, so the shifts cannot overflow a signed type.
  int Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int>(v);
  }
  double Number() {
    // Mostly plain values, sometimes any bit pattern (NaN, infinities).
    const uint8_t kind = Byte();
    // Three kinds in four give quarters of a signed byte, from -32 to 31.75 and exact in a double:
    // byte 06 gives 1.5 and FE gives -0.5.
    if (kind % 4 != 0) return static_cast<double>(static_cast<int8_t>(Byte())) / 4.0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double d;
    // memcpy carries the bits over without breaking the aliasing rules, as reading them through a
    // cast pointer would.
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // A text from a small set of ordinary ones, or of raw UTF-16 units.
  VEKUnicodeString Text() {
    // With so few texts, ids and paths repeat between calls, so an operation can name an item that
    // an earlier one added.
    static const char* const kCommon[] = {"", "A", "B", "/p/top.VEKProduct", "/p/a.VEKPart", "C:\\d\\b.VEKPart",
                                          "Root", "x.1", "String", "VEKTarnexCoorSys"};
    const uint8_t kind = Byte();
    // 200 of the 256 kinds choose an ordinary text, 20 for each of the ten: kind 13 gives index 3,
    // "/p/top.VEKProduct". Kinds from 200 on read a length of 0 to 48 and then two bytes per unit.
    if (kind < 200) return VEKUnicodeString(kCommon[kind % (sizeof kCommon / sizeof *kCommon)]);
    std::u16string units;
    const size_t length = Byte() % (kLongestText + 1);
    for (size_t i = 0; i < length; ++i) units.push_back(static_cast<char16_t>((Byte() << 8) | Byte()));
    return VEKUnicodeString(units);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The arguments of one call, kept alive for it.
struct Arguments {
  // The fields are read in one order whatever the operation uses, so changing an operation byte
  // leaves its arguments and the operations after it as they were. While input lasts, a call takes
  // at least 51 bytes: 7 for the texts, 8 for the flags, 24 for the position, 2 for the offset, 8
  // for the orientations, 1 for the count and 1 for the last test.
  explicit Arguments(Bytes& in) {
    for (auto& t : texts) t = in.Text();
    for (auto& p : present) p = (in.Byte() & 1) != 0;
    for (double& v : position) v = in.Number();
    offset = in.Number();
    orientation1 = in.Int();
    orientation2 = in.Int();
    const int n = in.Byte() % 4;
    for (int i = 0; i < n; ++i) {
      names.Append(in.Text());
      values.Append(in.Text());
      types.Append(in.Text());
    }
    // With n = 2, this leaves two names and two types but three values.
    if (in.Byte() % 8 == 0) values.Append(in.Text());  // lists of unequal length
  }
  const VEKUnicodeString& T(int i) const { return texts[i]; }
  // An optional argument: absent or the i-th text.
  const VEKUnicodeString* O(int i) const { return present[i] ? &texts[i] : nullptr; }
  const double* Position() const { return present[7] ? position : nullptr; }

  VEKUnicodeString texts[7];
  bool present[8];
  double position[12];
  double offset;
  int orientation1;
  int orientation2;
  VEKListValVEKUnicodeString names, values, types;
};

// Gives null when there is no component or it lacks the interface. On success the reference that
// QueryInterface added belongs to the caller, who must release it.
template <class I>
I* Interface(VEKBaseUnknown* component, const VEKIID& iid) {
  void* p = nullptr;
  return component && SUCCEEDED(component->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return 0;
  // Each step falls back to null when the one before it failed, and Interface accepts a null
  // component, so the five lookups below need no checks of their own.
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator create = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
  VEKBaseUnknown* component = create ? create(nullptr, nullptr) : nullptr;
  auto* ps = Interface<VEKIExportProductStructure>(component, IID_VEKIExportProductStructure);
  auto* links = Interface<VEKIExportDocumentLinks>(component, IID_VEKIExportDocumentLinks);
  auto* tech = Interface<VEKIExportTechObject>(component, IID_VEKIExportTechObject);
  auto* persistent = Interface<VEKITXIPersistent>(component, IID_VEKITXIPersistent);
  auto* maker = Interface<VEKICreateInstance>(component, IID_VEKICreateInstance);
  const std::string exportFile = VEKFuzzScratchPath("export.xml");
  const std::string techFile = VEKFuzzScratchPath("tech.xml");
  if (ps && links && tech && persistent && maker) {
    Bytes in(data, size);
    // Only a place for the component to write to; its value is not read here.
    int found = 0;
    for (int step = 0; step < kMostOperations && !in.Done(); ++step) {
      const uint8_t op = in.Byte();
      const Arguments a(in);
      // Files: the export file, the tech file, or a text of the input.
      const VEKUnicodeString file =
          a.present[0] ? VEKUnicodeString(exportFile.c_str())
                       : (a.present[1] ? VEKUnicodeString(techFile.c_str()) : VEKUnicodeString());
      int mode = 0;
      // 256 is not a multiple of 34, so operations 0 to 17 are chosen by eight byte values each
      // and the others by seven.
      switch (op % 34) {
        case 0: ps->BeginProductStructure(mode); break;
        case 1: ps->EndProductStructure(); break;
        case 2: ps->AddProductAttribute(a.T(0), a.T(1), a.T(2)); break;
        case 3: ps->AddProductAttributes(a.names, a.values, a.present[2] ? &a.types : nullptr); break;
        case 4: ps->AddInstanceAttribute(a.T(0), a.T(1)); break;
        case 5: ps->AddInstanceAttributes(a.names, a.values); break;
        case 6: ps->AddRepresentationFile(a.T(0), a.O(1)); break;
        case 7: ps->AddCoordinateSystem(a.T(0), a.T(1), a.Position()); break;
        case 8: ps->AddAssembly(a.T(0), a.present[6] ? &found : nullptr, a.O(1), a.Position(), a.O(2), a.O(3), a.O(4)); break;
        case 9: ps->AddPart(a.T(0), a.present[6] ? &found : nullptr, a.O(1), a.Position(), a.O(2), a.O(3), a.O(4)); break;
        case 10: ps->AddExternalReference(a.T(0)); break;
        case 11: ps->AddDocumentAttributes(a.names, a.values); break;
        case 12: ps->Synchronize(); break;
        case 13: ps->EndAssembly(); break;
        case 14: ps->AddPublication(a.T(0)); ps->EndPublication(); ps->AddMaterial(a.T(1)); break;
        case 15: links->BeginLinkExport(); break;
        case 16: links->EndLinkExport(); break;
        case 17: links->AddAssemblyDocument(a.T(0), a.present[6] ? &found : nullptr, a.O(1), a.O(2), a.O(3)); break;
        case 18: links->AddPartDocument(a.T(0), a.present[6] ? &found : nullptr, a.O(1), a.O(2), a.O(3)); break;
        case 19: links->EndAssemblyDocument(); break;
        case 20: links->SetDocumentSource(a.T(0), a.O(1), a.O(2)); break;
        case 21: links->AddIssuedDocument(a.T(0), a.present[6] ? &found : nullptr, a.O(1), a.O(2), a.O(3), nullptr); break;
        case 22: tech->OpenTechObjectDocument(a.present[2] ? file : a.T(0)); break;
        case 23:
          // The file name is empty when neither flag 0 nor flag 1 is set, and a save that succeeds
          // then leaves no path to read back. Reading back comes straight after the save, before a
          // later operation can write to the same path.
          if (SUCCEEDED(tech->SaveTechObjectDocument(file)) && !file.IsEmpty()) {
            vekreadback::TechObjectFile(file.ConvertToChar(), true);
          }
          break;
        case 24:
          tech->AddCoordinateSystemConstraint(a.T(0), a.T(1), a.T(2), a.T(3), a.T(4), a.T(5), a.offset,
                                              a.orientation1, a.orientation2);
          break;
        case 25: tech->AddAppObject(a.T(0), a.T(1), a.T(2), a.O(3), a.O(4)); break;
        case 26: tech->AddPtdLink(a.T(0), a.O(1), a.O(2)); break;
        case 27: tech->AddOwner(a.T(0), a.O(1), a.O(2), a.O(3)); break;
        case 28: tech->AddAppObjectAttribute(a.T(0), a.T(1), a.T(2)); break;
        case 29: tech->AddAppObjectData(a.T(0), a.T(1)); break;
        case 30: tech->AddPtdLinkDocLink(a.T(0), a.O(1), a.O(2), a.O(3)); break;
        case 31: tech->AddPointedObject(a.T(0), a.O(1), a.O(2), a.O(3)); tech->AddPtdLinkAttribute(a.T(4), a.T(5), a.T(6)); break;
        case 32: tech->AddPtdLinkData(a.T(0), a.T(1)); break;
        case 33: {
          // A save does not end the sequence: later operations go on with the same component and
          // may save again. The component made below is not played, only released at once so that
          // it does not leak.
          if (SUCCEEDED(persistent->Save(file)) && !file.IsEmpty()) vekreadback::ExportFile(file.ConvertToChar(), true);
          void* made = nullptr;
          if (a.present[3] && SUCCEEDED(maker->CreateInstance(&made)) && made) {
            static_cast<VEKBaseUnknown*>(made)->Release();
          }
          break;
        }
      }
    }
  }
  // This also runs when an interface was missing. Each interface found holds a reference of its
  // own, and the one from the creator is dropped last; leaving one out would keep the component
  // alive after the input.
  for (VEKBaseUnknown* i : {static_cast<VEKBaseUnknown*>(ps), static_cast<VEKBaseUnknown*>(links),
                            static_cast<VEKBaseUnknown*>(tech), static_cast<VEKBaseUnknown*>(persistent),
                            static_cast<VEKBaseUnknown*>(maker), component}) {
    if (i) i->Release();
  }
  return 0;
}
