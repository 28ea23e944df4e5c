/*
 * Tests the export component as its host reaches it: lookup in the dictionary, queries between
 * interface objects, saving, creating a second component, and the place of the Exposition in the
 * saved text. The factory tests use the fixture's component c and build a further ExportComponent
 * where independent state is needed, then read back what was saved. The locale tests change
 * LC_NUMERIC, which belongs to the whole process, so their fixture puts it back to "C" after each
 * test.
 */
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VEKExportTestSupport.h"
#include "VEKPexXMLFactory.h"

using namespace vektest;

namespace {

// What a component without content saves: the header, an empty E-BOM element with the root
// attributes, and two line ends. Comparing with it shows that nothing was added.
const std::string kFreshFile = std::string(kHeader) + "\n<E-BOM " + kRootAttributes + "/>\n\n";

std::string NumericLocale() {
  // A null locale makes setlocale a pure query. The name is copied into a string because a later
  // setlocale call may overwrite the buffer behind the pointer.
  const char* name = std::setlocale(LC_NUMERIC, nullptr);
  return name ? name : "";
}

class FactoryTest : public ExportTest {};

TEST_F(FactoryTest, RegistrationAsTheHostSeesIt) {
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  ASSERT_TRUE(meta);
  EXPECT_STREQ(meta->IsA(), "VEKPexXMLFactory");
  EXPECT_EQ(meta->GetTypeOfClass(), 2);
  EXPECT_STREQ(meta->GetGroupName(), "StarlitFormats");
  EXPECT_TRUE(meta->IsAKindOf("VEKBaseUnknown"));
  // The loop below compares by position, so a changed order of registration fails just as a
  // missing interface does.
  const char* const order[] = {"VEKICreateInstance", "VEKIExportDocumentLinks",
                               "VEKIExportProductStructure", "VEKIExportTechObject",
                               "VEKITXIPersistent"};
  auto entries = VEKDictionary::EntriesOf(meta);
  // This has to be an ASSERT, since the loop indexes five entries and would read past the end of a
  // shorter list.
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(entries[i].interfaceMeta->IsA(), order[i]);
  // An interface object tells its class and reaches the others by name.
  EXPECT_TRUE(c.persist->IsAKindOf("VEKITXIPersistent"));
  void* p = nullptr;
  // A successful query hands out a reference that the caller has to give back, hence the Release
  // below.
  ASSERT_EQ(c.persist->QueryInterface("VEKIExportTechObject", &p), S_OK);
  static_cast<VEKBaseUnknown*>(p)->Release();
  EXPECT_TRUE(c.persist->IsEqual(c.tech));
}

TEST_F(FactoryTest, CreatorsBindToAnExportComponentOnly) {
  struct Other : VEKBaseUnknown {};
  Other* other = new Other();
  // A plain VEKBaseUnknown is not an export component, so the creator must answer null instead of
  // binding to it.
  EXPECT_EQ(CreateTIEVEKITXIPersistentVEKPexXMLFactory(other, nullptr), nullptr);
  other->Release();
  // GetImpl gives the object behind the interface. A tie made on it by hand must compare equal to
  // the fixture's own tech interface, since both stand for the same component.
  VEKBaseUnknown* tie =
      CreateTIEVEKIExportTechObjectVEKPexXMLFactory(c.persist->GetImpl(), nullptr);
  ASSERT_TRUE(tie);
  EXPECT_TRUE(tie->IsEqual(c.tech));
  EXPECT_TRUE(tie->IsAKindOf("VEKIExportTechObject"));
  tie->Release();
}

TEST_F(FactoryTest, FreshComponentWritesTheRootAlone) {
  EXPECT_EQ(Saved(), kFreshFile);
  // Saving again writes the same.
  EXPECT_EQ(Saved("again.xml"), kFreshFile);
}

TEST_F(FactoryTest, SaveRefusals) {
  EXPECT_EQ(c.persist->Save(""), E_FAIL);
  // The count 8 keeps the NUL inside the string: six units of "/tmp/a", the NUL and "b". Without
  // the count the text would end at the NUL and be the valid path "/tmp/a".
  EXPECT_EQ(c.persist->Save(VEKUnicodeString(std::u16string(u"/tmp/a\0b", 8))), E_FAIL);
  const std::string missing = Path("no/such/dir/out.xml");
  HRESULT r = c.persist->Save(VEKUnicodeString(missing.c_str()));
  EXPECT_LT(r, 0);
  EXPECT_NE(r, E_FAIL);  // the file service's own code
  EXPECT_FALSE(VEKFileExists(missing));
  EXPECT_EQ(Saved(), kFreshFile);  // still usable
}

TEST_F(FactoryTest, CreateInstanceGivesAnIndependentComponent) {
  void* made = nullptr;
  ASSERT_EQ(c.create->CreateInstance(&made), S_OK);
  ASSERT_TRUE(made);
  ExportComponent other(static_cast<VEKBaseUnknown*>(made));
  ASSERT_TRUE(other.Ok());
  int found = -1;
  ASSERT_EQ(
      other.links->AddPartDocument("/p/only-in-other.VEKPart", &found, nullptr, nullptr, nullptr),
      S_OK);
  // The link went to the other component only, so c still saves as fresh. The check of other.xml
  // below shows that the link was really recorded, without which this comparison would prove
  // little.
  EXPECT_EQ(Saved(), kFreshFile);
  ASSERT_EQ(other.persist->Save(VEKUnicodeString(Path("other.xml").c_str())), S_OK);
  EXPECT_NE(VEKReadWholeFile(Path("other.xml")).find("only-in-other"), std::string::npos);
  EXPECT_EQ(c.create->CreateInstance(nullptr), E_FAIL);
}

// Where Save puts the Exposition: under the "Document" whose Identifier is
// exactly the first text that set the root document id, else under the root.
TEST_F(FactoryTest, ExpositionPlacement) {
  // One row describes up to two calls that can set the root document id, and the closing tags they
  // lead to. In the fourth row the link comes first and sets the id to "/p/top.asm", so the later
  // reference name "Top" no longer matters.
  struct Placement {
    const char* what;
    const char* referenceName;
    const char* documentPath;  // for AddAssembly, may be null
    const char* linkDocument;  // an AddAssemblyDocument before, may be null
    const char* expectedEnd;
  };
  const Placement cases[] = {
      {"reference name equal to the resolved document path", "/p/top.asm", "/p/top.asm", nullptr,
       "</Exposition></Document></E-BOM>"},
      {"reference name only", "Top", "/p/top.asm", nullptr, "</Exposition></E-BOM>"},
      {"letter case differs", "/p/TOP.asm", "/p/top.asm", nullptr, "</Exposition></E-BOM>"},
      {"first document link sets it", "Top", "/p/top.asm", "/p/top.asm",
       "</Exposition></Document></E-BOM>"},
      {"relative document link path is not the resolved identifier", "Top", nullptr, "top.asm",
       "</Exposition></E-BOM>"},
  };
  for (const Placement& k : cases) {
    SCOPED_TRACE(k.what);
    ExportComponent x;
    ASSERT_TRUE(x.Ok());
    // This must run before AddAssembly, because the first text to set the root document id wins.
    if (k.linkDocument) {
      ASSERT_EQ(x.links->AddAssemblyDocument(k.linkDocument, nullptr, nullptr, nullptr, nullptr),
                S_OK);
    }
    int mode = 0;
    ASSERT_EQ(x.ps->BeginProductStructure(mode), S_OK);
    VEKUnicodeString doc(k.documentPath ? k.documentPath : "");
    ASSERT_EQ(x.ps->AddAssembly(k.referenceName, nullptr, k.documentPath ? &doc : nullptr, nullptr,
                                nullptr, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(x.ps->EndProductStructure(), S_OK);
    // A later document comes after the Exposition's parent.
    ASSERT_EQ(x.links->AddPartDocument("/p/late.VEKPart", nullptr, nullptr, nullptr, nullptr),
              S_OK);
    const VEKUnicodeString path(Path("placed.xml").c_str());
    ASSERT_EQ(x.persist->Save(path), S_OK);
    std::string text = VEKReadWholeFile(Path("placed.xml"));
    const std::string end = std::string(k.expectedEnd) + "\n\n";
    // Under the root the Exposition comes last, so the very end of the file is compared. Under a
    // Document the late part document follows it, so the closing tags are looked for anywhere in
    // the text.
    if (std::strcmp(k.expectedEnd, "</Exposition></E-BOM>") == 0) {
      EXPECT_EQ(text.substr(text.size() - end.size()), end);
    } else {
      EXPECT_NE(text.find("</Exposition></Document>"), std::string::npos) << text;
    }
    // Equal first and last positions mean that there is no second Exposition tag.
    EXPECT_EQ(text.find("<Exposition"), text.rfind("<Exposition"));
    // A second save moves the one Exposition, it does not copy it.
    ASSERT_EQ(x.persist->Save(path), S_OK);
    text = VEKReadWholeFile(Path("placed.xml"));
    EXPECT_EQ(text.find("<Exposition"), text.rfind("<Exposition"));
  }
}

class LocaleTest : public ExportTest {
 protected:
  // Runs also after a failed assertion, so a decimal comma cannot leak into the tests that follow
  // in this process.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    ExportTest::TearDown();
  }
  // Makes a locale with a decimal comma available; false when this machine
  // cannot build one.
  bool UseDecimalCommaLocale() {
    const std::string locales = Path("locales");
    std::string cmd = "mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales +
                      "/de_DE.UTF-8' > /dev/null 2>&1";
    // The build is skipped when the locale is already there, so a second call in the same test
    // reuses the result of the first.
    if (!VEKFileExists(locales + "/de_DE.UTF-8") && std::system(cmd.c_str()) != 0) return false;
    ::setenv("LOCPATH", locales.c_str(), 1);
    // The C library looks for locales under LOCPATH while setlocale loads one, so the variable is
    // set just around this call.
    bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return ok;
  }
};

TEST_F(LocaleTest, ProductStructureSwitchesAndRestoresTheNumericLocale) {
  // "C.UTF-8" has another name than "C", which makes both the switch and the return visible in the
  // queried name.
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C.UTF-8"));
  const std::string before = NumericLocale();
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  EXPECT_EQ(NumericLocale(), "C");
  // After two Begins a single End must bring back "C.UTF-8". If the second Begin stored the
  // current locale again, End would return to "C".
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);  // calls do not nest
  ASSERT_EQ(c.ps->EndProductStructure(), S_OK);
  EXPECT_EQ(NumericLocale(), before);
  {
    // Destroyed between the two operations: the destructor restores it.
    ExportComponent x;
    ASSERT_EQ(x.ps->BeginProductStructure(mode), S_OK);
    EXPECT_EQ(NumericLocale(), "C");
  }
  EXPECT_EQ(NumericLocale(), before);
}

TEST_F(LocaleTest, NumbersUseADecimalPointWhateverTheLocale) {
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma";
  int mode = 0;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("R", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  // The host changes the locale behind the export's back.
  ASSERT_TRUE(UseDecimalCommaLocale());
  // Entry 0 is written as V1 and entry 9 as T1. Text formatted with the locale now in force would
  // read "0,250000000000000".
  const double m[12] = {0.25, 0, 0, 0, 1, 0, 0, 0, 1, 12.5, 0, 0};
  ASSERT_EQ(c.ps->AddPart("P", nullptr, nullptr, m, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.tech->AddCoordinateSystemConstraint("C1", "c", "a", "x", "b", "y", 12.5, 1, -1),
            S_OK);
  // Saved before EndProductStructure and with the comma locale still set, so the numbers formatted
  // during the save are tested too.
  const std::string text = Saved();
  EXPECT_NE(text.find("<V1>0.250000000000000</V1>"), std::string::npos);
  EXPECT_NE(text.find("<T1>12.500000000000000</T1>"), std::string::npos);
  // The offset carries six decimals, unlike the fifteen of a Position.
  EXPECT_NE(text.find("Name = \"offset\" Type = \"Double\" Value = \"12.500000\""),
            std::string::npos);
  EXPECT_EQ(c.ps->EndProductStructure(), S_OK);
}

}  // namespace
