// Loads and exports on several threads at once, as a scripting host with
// threads (the Python module) runs them: every export writes the same bytes as
// one made alone, every load reads the whole file, and the numeric locale in
// force before is in force again when all of them are done.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKExportTestSupport.h"
#include "VEKPexXMLLoader.h"
#include "VEKTestFiles.h"

namespace {

using vektest::ExportComponent;

// Exports a small assembly with n parts, each at its own position, to path.
bool ExportAssembly(const std::string& path, int n) {
  ExportComponent c;
  if (!c.Ok()) return false;
  int mode = 0;
  if (c.ps->BeginProductStructure(mode) != S_OK) return false;
  if (c.ps->AddAssembly("Top", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != S_OK)
    return false;
  for (int i = 0; i < n; ++i) {
    const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5 * i, -0.25 * i, 1e-3 * i};
    const std::string id = "Part." + std::to_string(i + 1);
    const VEKUnicodeString instanceId(id.c_str());
    if (c.ps->AddPart("Part", nullptr, nullptr, m, nullptr, &instanceId, nullptr) != S_OK)
      return false;
  }
  if (c.ps->EndProductStructure() != S_OK) return false;
  return c.persist->Save(VEKUnicodeString(path.c_str())) == S_OK;
}

// The number of components a fresh loader reads from path, or -1.
int LoadedComponents(const std::string& path) {
  std::unique_ptr<VEKPexXMLLoader> loader(VEKPexXMLLoader::GetXMLLoaderInstance());
  if (!loader || !loader->LoadFile(VEKUnicodeString(path.c_str())) || loader->GetLoadError() != 0)
    return -1;
  VEKPexComponentList* components = nullptr;
  if (!loader->GetComponentList(&components) || !components) return -1;
  return components->GetCount();
}

class ConcurrentUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CORVANE_KBX2_INTERNAL_VEKORBXML(), 1);
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
  std::string Path(const std::string& name) const { return scratch_ / name; }

  const VEKScratchDir scratch_{"ebom-threads"};
};

TEST_F(ConcurrentUseTest, ExportsAndLoadsOnSeveralThreadsAtOnce) {
  constexpr int kParts = 200;
  const std::string reference = Path("reference.xml");
  ASSERT_TRUE(ExportAssembly(reference, kParts));
  const std::string expected = VEKReadWholeFile(reference);
  const int expectedComponents = LoadedComponents(reference);
  ASSERT_EQ(expectedComponents, kParts + 1);

  // A locale other than "C", so that a restore to the wrong one shows.
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C.UTF-8"));
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);

  constexpr int kThreads = 8;
  constexpr int kRounds = 15;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (t % 2 == 0) {
          const std::string out = Path("out-" + std::to_string(t) + ".xml");
          if (!ExportAssembly(out, kParts) || VEKReadWholeFile(out) != expected) ++failures[t];
        } else if (LoadedComponents(reference) != expectedComponents) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
}

}  // namespace
