// save_example: creates an export component the way a host does (through the
// dictionary by its type name "OrbXMLFactory"), exports a tiny product (an
// assembly holding two instances of one part) through the host interfaces,
// and saves it as an E-BOM file.
//
//   save_example out.xml
#include <cstdio>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"

// The module's marker. Calling it links the module, whose registration runs
// when it is loaded.
extern "C" int CORVANE_KBX2_INTERNAL_VEKORBXML();

namespace {

template <class I>
I* Query(VEKBaseUnknown* object, const VEKIID& iid) {
  void* p = nullptr;
  return object && object->QueryInterface(iid, &p) == S_OK ? static_cast<I*>(p) : nullptr;
}

int Fail(const char* what) {
  std::fprintf(stderr, "save_example: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: save_example <output.xml>\n");
    return 2;
  }
  if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return Fail("module not loaded");

  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
  if (!make) return Fail("no component registered as OrbXMLFactory");
  VEKBaseUnknown* factory = make(nullptr, nullptr);  // an interface over a new component
  auto* ps = Query<VEKIExportProductStructure>(factory, IID_VEKIExportProductStructure);
  auto* persist = Query<VEKITXIPersistent>(factory, IID_VEKITXIPersistent);
  if (!ps || !persist) return Fail("the component lacks its interfaces");

  // Positions: 12 doubles, the rotation (9) then the translation (3).
  const double left[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -40, 0, 0};
  const double right[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 40, 0, 0};
  const VEKUnicodeString frame("/products/frame.asm"), wheel("/parts/wheel.VEKPart");
  const VEKUnicodeString wheelLeft("Wheel.1"), wheelRight("Wheel.2");
  int mode = 0, alreadyExported = 0;
  HRESULT r = ps->BeginProductStructure(mode);
  if (SUCCEEDED(r))
    r = ps->AddAssembly("/products/frame.asm", &alreadyExported, &frame, nullptr, nullptr, nullptr,
                        nullptr);
  if (SUCCEEDED(r)) r = ps->AddProductAttribute("Designer", "example", "String");
  if (SUCCEEDED(r))
    r = ps->AddPart("Wheel", &alreadyExported, &wheel, left, nullptr, &wheelLeft, nullptr);
  if (SUCCEEDED(r))
    r = ps->AddPart("Wheel", &alreadyExported, &wheel, right, nullptr, &wheelRight, nullptr);
  ps->EndProductStructure();
  if (SUCCEEDED(r)) r = persist->Save(VEKUnicodeString(argv[1]));

  ps->Release();
  persist->Release();
  factory->Release();
  if (FAILED(r)) {
    std::fprintf(stderr, "save_example: export failed (0x%08X)\n", static_cast<unsigned>(r));
    return 1;
  }
  std::printf("saved %s\n", argv[1]);
  return 0;
}
