// Test support: an export component made the way a host makes one (through
// the dictionary by its type name), its five interfaces, and a scratch
// directory for saved files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKTestFiles.h"

// The module's marker. Calling it makes the test link the module (and so its
// registration at load) even though the component is reached only through
// the dictionary.
extern "C" int CORVANE_KBX2_INTERNAL_VEKORBXML();

namespace vektest {

const char kHeader[] =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<!--  data generated with VEKPexXMLGenerator WK-23-Y-2003 -->\n"
    "<!--  edited by Corvane -->\n"
    "<!--  position matrices are RELATIVE  -->\n";

const char kRootAttributes[] =
    "Version = \"0.2\" xmlns = \"http://www.corvane.com/G7/Schema/E-BOM\" xmlns:xsi = "
    "\"http://www.w3.org/2000/10/XMLSchema-instance\" xsi:schemaLocation = "
    "\"http://www.corvane.com/G7/Schema/E-BOM.xsd\"";

// One export component seen through its five interfaces; released at the end.
struct ExportComponent {
  VEKICreateInstance* create = nullptr;
  VEKIExportProductStructure* ps = nullptr;
  VEKIExportDocumentLinks* links = nullptr;
  VEKIExportTechObject* tech = nullptr;
  VEKITXIPersistent* persist = nullptr;

  // A new component through the dictionary entry of VEKICreateInstance.
  ExportComponent() {
    const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
    if (!meta) return;
    VEKTieCreator make = VEKDictionary::FindCreator(meta, IID_VEKICreateInstance);
    if (!make) return;
    create = static_cast<VEKICreateInstance*>(make(nullptr, nullptr));
    Query();
  }
  // The interfaces of an existing component object (one reference taken over).
  explicit ExportComponent(VEKBaseUnknown* component) {
    if (!component) return;
    void* p = nullptr;
    component->QueryInterface(IID_VEKICreateInstance, &p);
    create = static_cast<VEKICreateInstance*>(p);
    component->Release();
    Query();
  }
  ExportComponent(const ExportComponent&) = delete;
  ExportComponent& operator=(const ExportComponent&) = delete;
  ~ExportComponent() {
    for (VEKBaseUnknown* i :
         {static_cast<VEKBaseUnknown*>(ps), static_cast<VEKBaseUnknown*>(links),
          static_cast<VEKBaseUnknown*>(tech), static_cast<VEKBaseUnknown*>(persist),
          static_cast<VEKBaseUnknown*>(create)}) {
      if (i) i->Release();
    }
  }
  bool Ok() const { return create && ps && links && tech && persist; }

 private:
  void Query() {
    if (!create) return;
    void* p = nullptr;
    if (create->QueryInterface(IID_VEKIExportProductStructure, &p) == S_OK)
      ps = static_cast<VEKIExportProductStructure*>(p);
    if (create->QueryInterface(IID_VEKIExportDocumentLinks, &p) == S_OK)
      links = static_cast<VEKIExportDocumentLinks*>(p);
    if (create->QueryInterface(IID_VEKIExportTechObject, &p) == S_OK)
      tech = static_cast<VEKIExportTechObject*>(p);
    if (create->QueryInterface(IID_VEKITXIPersistent, &p) == S_OK)
      persist = static_cast<VEKITXIPersistent*>(p);
  }
};

// A fixture with a fresh component and a scratch directory.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CORVANE_KBX2_INTERNAL_VEKORBXML(), 1);
    ASSERT_TRUE(c.Ok());
  }

  std::string Path(const std::string& name) const { return scratch / name; }

  // Saves the component and returns the file's text.
  std::string Saved(const std::string& name = "out.xml") {
    EXPECT_EQ(c.persist->Save(VEKUnicodeString(Path(name).c_str())), S_OK);
    return VEKReadWholeFile(Path(name));
  }

  ExportComponent c;
  VEKScratchDir scratch{"ebom-export"};
};

}  // namespace vektest
