// A save that fails must say so and leave the previous file exactly as it was:
// a partly written file under the target's name would destroy the user's last
// good export. The refusals use paths that fail for root too (the tests run as
// root in CI, where permission bits stop nothing).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKIsolatedRun.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKPexXMLFactory.h"
#include "VEKUnicodeString.h"

namespace {

constexpr int kWatchdogSeconds = 60;
// Entries each saver writes: enough text to pass the file size limit of the
// half-way case many times over.
constexpr int kEntries = 200;
// The file size limit of the half-way case, in bytes: the save's first
// kilobyte goes through, the rest fails.
constexpr rlim_t kFileSizeLimit = 1000;

template <class I>
I* Interface(VEKBaseUnknown* component, const VEKIID& iid) {
  void* p = nullptr;
  return component && SUCCEEDED(component->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
}

VEKBaseUnknown* NewExportComponent() {
  if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return nullptr;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
  return make ? make(nullptr, nullptr) : nullptr;
}

HRESULT SaveExport(const std::string& path) {
  VEKBaseUnknown* component = NewExportComponent();
  auto* links = Interface<VEKIExportDocumentLinks>(component, IID_VEKIExportDocumentLinks);
  auto* persistent = Interface<VEKITXIPersistent>(component, IID_VEKITXIPersistent);
  HRESULT r = E_FAIL;
  if (links && persistent) {
    int found = 0;
    for (int i = 0; i < kEntries; ++i) {
      VEKUnicodeString doc(("/p/part" + std::to_string(i) + ".VEKPart").c_str());
      links->AddPartDocument(doc, &found, nullptr, nullptr, nullptr);
    }
    r = persistent->Save(VEKUnicodeString(path.c_str()));
  }
  if (links) links->Release();
  if (persistent) persistent->Release();
  if (component) component->Release();
  return r;
}

HRESULT SaveTechObjects(const std::string& path) {
  VEKBaseUnknown* component = NewExportComponent();
  auto* tech = Interface<VEKIExportTechObject>(component, IID_VEKIExportTechObject);
  HRESULT r = E_FAIL;
  if (tech && tech->OpenTechObjectDocument(VEKUnicodeString()) == S_OK) {
    for (int i = 0; i < kEntries; ++i) {
      VEKUnicodeString id(("AO" + std::to_string(i)).c_str());
      tech->AddAppObject(id, id, VEKUnicodeString("VEKTarnexCoorSys"), nullptr, nullptr);
    }
    r = tech->SaveTechObjectDocument(VEKUnicodeString(path.c_str()));
  }
  if (tech) tech->Release();
  if (component) component->Release();
  return r;
}

HRESULT SaveDataFile(const std::string& path) {
  VEKOrbXMLDataFileGeneration generator;
  if (generator.CreateDocument() != S_OK) return E_FAIL;
  for (int i = 0; i < kEntries; ++i) {
    generator.AddDocument(("/p/part" + std::to_string(i) + ".VEKPart").c_str());
    generator.AddAttribute("OriginalVolume", "1.25");
  }
  return generator.SaveDocument(path.c_str());
}

struct Saver {
  const char* name;
  HRESULT (*save)(const std::string& path);
};
const Saver kSavers[] = {
    {"Save", SaveExport},
    {"SaveTechObjectDocument", SaveTechObjects},
    {"SaveDocument", SaveDataFile},
};

const std::string kPrevious = "previous export: the user's last good file\n";

// Runs the save in a child (so that a file size limit stays there); the
// child's exit code is 0 when the save reported failure, 1 when it reported
// success.
VEKIsolatedOutcome SaveInChild(const Saver& saver, const std::string& path, bool limitFileSize) {
  return VEKRunIsolated(
      [&] {
        if (limitFileSize) {
          // SIGXFSZ ignored: the write then fails with EFBIG, for root too.
          ::signal(SIGXFSZ, SIG_IGN);
          struct rlimit small = {kFileSizeLimit, kFileSizeLimit};
          if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return static_cast<int>(kIsolatedHarness);
        }
        return FAILED(saver.save(path)) ? 0 : 1;
      },
      kWatchdogSeconds);
}

class NothingLost : public ::testing::TestWithParam<size_t> {
 protected:
  const Saver& saver() const { return kSavers[GetParam()]; }
  VEKScratchDir dir_;
};

TEST_P(NothingLost, SaveReplacesThePreviousFile) {
  std::string path = dir_ / "out.xml";
  VEKWriteWholeFile(path, kPrevious);
  VEKIsolatedOutcome o = SaveInChild(saver(), path, false);
  ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
  EXPECT_EQ(o.code, 1) << "the save reported failure";
  std::string now = VEKReadWholeFile(path);
  EXPECT_EQ(now.rfind("<?xml", 0), 0u) << now.substr(0, 200);
  EXPECT_GT(now.size(), kFileSizeLimit) << "the fixture must outgrow the half-way limit";
}

TEST_P(NothingLost, WriteFailingHalfWayKeepsThePreviousFile) {
  std::string path = dir_ / "out.xml";
  VEKWriteWholeFile(path, kPrevious);
  VEKIsolatedOutcome o = SaveInChild(saver(), path, true);
  ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
  EXPECT_EQ(o.code, 0) << "a save cut short by the file size limit reported success";
  EXPECT_EQ(VEKReadWholeFile(path), kPrevious);
}

TEST_P(NothingLost, RefusedPathsAreReportedAndChangeNothing) {
  // A directory as the target, with a file inside that must stay.
  std::string asDir = dir_ / "folder.xml";
  ASSERT_EQ(::mkdir(asDir.c_str(), 0755), 0);
  VEKWriteWholeFile(asDir + "/keep.txt", kPrevious);
  // A target in a directory that does not exist.
  std::string missing = dir_ / "no-such-directory/out.xml";

  for (const std::string& path : {asDir, missing, std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    VEKIsolatedOutcome o = SaveInChild(saver(), path, false);
    ASSERT_TRUE(o.finished && !o.signaled) << o.Describe();
    EXPECT_EQ(o.code, 0) << "the save reported success";
  }
  struct stat st {};
  ASSERT_EQ(::stat(asDir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(VEKReadWholeFile(asDir + "/keep.txt"), kPrevious);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-directory"));
}

INSTANTIATE_TEST_SUITE_P(EverySave, NothingLost, ::testing::Range<size_t>(0, std::size(kSavers)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kSavers[info.param].name);
                         });

}  // namespace
