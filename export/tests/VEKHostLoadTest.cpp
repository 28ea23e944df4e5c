// Does what a host does: loads the built module by its path, finds the
// exported creators and the marker by name, finds the component through the
// dictionary by its type name, creates one through VEKICreateInstance, obtains
// the five interfaces, exports a small product and saves it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKTestFiles.h"

namespace {

// The order matters: the test compares entry i of the dictionary with name i here, so a creator
// added or moved in the module's registration must take the same place in this list.
const char* const kCreators[] = {
    "CreateTIEVEKICreateInstanceVEKPexXMLFactory",
    "CreateTIEVEKIExportDocumentLinksVEKPexXMLFactory",
    "CreateTIEVEKIExportProductStructureVEKPexXMLFactory",
    "CreateTIEVEKIExportTechObjectVEKPexXMLFactory",
    "CreateTIEVEKITXIPersistentVEKPexXMLFactory",
};

template <class I>
I* Query(VEKBaseUnknown* object, const VEKIID& iid) {
  void* p = nullptr;
  if (object->QueryInterface(iid, &p) != S_OK) return nullptr;
  return static_cast<I*>(p);
}

TEST(HostLoad, LoadCreateExportSave) {
  // The module stays loaded: the host's dictionary refers into it.
  void* module = ::dlopen(EBOM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << ::dlerror();

  // The module is opened with RTLD_LOCAL, so its symbols are reachable only through dlsym, and a
  // marker missing from its exports shows up here as null.
  auto marker = reinterpret_cast<int (*)()>(::dlsym(module, "CORVANE_KBX2_INTERNAL_VEKORBXML"));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker(), 1);

  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  ASSERT_TRUE(meta);
  // The type name used for the lookup differs from the class name that IsA returns; the class name
  // is the one that ends each creator's name.
  EXPECT_STREQ(meta->IsA(), "VEKPexXMLFactory");
  EXPECT_STREQ(meta->GetGroupName(), "StarlitFormats");
  auto entries = VEKDictionary::EntriesOf(meta);
  // Must stop the test on a mismatch, since the loop below indexes five entries.
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    void* creator = ::dlsym(module, kCreators[i]);
    ASSERT_TRUE(creator) << kCreators[i];
    // Equal addresses show that the dictionary holds the very function the module exports, not
    // merely one that behaves alike.
    EXPECT_EQ(reinterpret_cast<void*>(entries[i].creator), creator) << kCreators[i];
  }

  VEKTieCreator make = VEKDictionary::FindCreator(meta, IID_VEKICreateInstance);
  ASSERT_TRUE(make);
  VEKBaseUnknown* factoryTie = make(nullptr, nullptr);
  ASSERT_TRUE(factoryTie);
  auto* factory = Query<VEKICreateInstance>(factoryTie, IID_VEKICreateInstance);
  ASSERT_TRUE(factory);
  void* made = nullptr;
  // The component under test comes from the factory's CreateInstance, not straight from the
  // creator, so both steps of the host's path are run.
  ASSERT_EQ(factory->CreateInstance(&made), S_OK);
  auto* component = static_cast<VEKBaseUnknown*>(made);
  ASSERT_TRUE(component);

  auto* create = Query<VEKICreateInstance>(component, IID_VEKICreateInstance);
  auto* ps = Query<VEKIExportProductStructure>(component, IID_VEKIExportProductStructure);
  auto* links = Query<VEKIExportDocumentLinks>(component, IID_VEKIExportDocumentLinks);
  auto* tech = Query<VEKIExportTechObject>(component, IID_VEKIExportTechObject);
  auto* persist = Query<VEKITXIPersistent>(component, IID_VEKITXIPersistent);
  ASSERT_TRUE(create && ps && links && tech && persist);

  int mode = 0, flag = -1;
  const VEKUnicodeString top("/host/top.asm"), part("/host/pin.VEKPart"), pin("Pin.1");
  ASSERT_EQ(ps->BeginProductStructure(mode), S_OK);
  ASSERT_EQ(ps->AddAssembly("/host/top.asm", &flag, &top, nullptr, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(ps->AddPart("Pin", &flag, &part, nullptr, nullptr, &pin, nullptr), S_OK);
  ASSERT_EQ(ps->EndProductStructure(), S_OK);
  ASSERT_EQ(tech->AddAppObject("AO", "object", "App", nullptr, nullptr), S_OK);

  const VEKScratchDir scratch("ebom-host");
  const std::string path = scratch / "host.xml";
  ASSERT_EQ(persist->Save(VEKUnicodeString(path.c_str())), S_OK);
  const std::string saved = VEKReadWholeFile(path);
  // With position 0, rfind can match only at the start of the text, so this is a prefix test.
  EXPECT_EQ(saved.rfind("<?xml version='1.0' encoding='UTF-8' ?>\n", 0), 0u);
  // AddAssembly got no instance name, so the identifier is the reference name with ".1" added:
  // "/host/top.asm" gives "/host/top.asm.1".
  EXPECT_NE(saved.find("<Root Identifier = \"/host/top.asm.1\""), std::string::npos);
  // Here the instance name "Pin.1" was passed and is used as it stands, while Name falls back to
  // the reference name "Pin".
  EXPECT_NE(saved.find("<Child Identifier = \"Pin.1\" Name = \"Pin\">"), std::string::npos);
  EXPECT_NE(saved.find("</Exposition></Document>"), std::string::npos);  // under top.asm
  EXPECT_NE(saved.find("<AppObject Application = \"App\" Identifier = \"AO\""), std::string::npos);

  // One release for each reference taken above: the five queried interfaces, the created
  // component, the queried factory and the tie it came from. The casts give the list a single
  // element type.
  for (VEKBaseUnknown* i : {static_cast<VEKBaseUnknown*>(create), static_cast<VEKBaseUnknown*>(ps),
                            static_cast<VEKBaseUnknown*>(links), static_cast<VEKBaseUnknown*>(tech),
                            static_cast<VEKBaseUnknown*>(persist), component,
                            static_cast<VEKBaseUnknown*>(factory), factoryTie}) {
    i->Release();
  }
}

}  // namespace
