#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../src/VEKDataFileLines.h"
#include "VEKOrbXMLDataFileGeneration.h"
#include "VEKTestFiles.h"

namespace {

HRESULT Errno(int err) { return static_cast<HRESULT>(0x80070000u | static_cast<unsigned>(err)); }

const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<E-BOM GeneratedBy=\"Corvane Tarnex Team\" Version=\"0.1\" "
    "xmlns=\"http://www.corvane.com/Tarnex\" "
    "xmlns:xsi=\"http://www.w3.org/2000/10/XMLSchema-instance\">\n";

class DataFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch / name; }
  std::string Write(const std::string& name, const std::string& content) const {
    return scratch.Write(name, content);
  }
  const VEKScratchDir scratch{"ebom-datafile"};
  const std::string dir = scratch.Path();
};

TEST_F(DataFileTest, SavesOneTagPerLineAndLoadsBackEveryProperty) {
  VEKOrbXMLDataFileGeneration gen;
  ASSERT_EQ(gen.CreateDocument(), S_OK);
  ASSERT_EQ(gen.AddDocument("/parts/Gehäuse.part"), S_OK);
  const char* names[] = {"OriginalVolume",  "OriginalArea", "QMXFilePath", "Gx",   "Gy",  "Gz",
                         "TranslationTime", "OriginalType", "COGx",        "COGy", "COGz"};
  for (const char* name : names) EXPECT_EQ(gen.AddAttribute(name, name), S_OK) << name;
  EXPECT_EQ(gen.AddAttribute("OriginalVolume", "a>b<c&d\"e"), S_OK);  // replaces
  EXPECT_EQ(gen.AddAttribute("QMXFilePath", "tab\tline\nend\r"), S_OK);
  ASSERT_EQ(gen.AddDocument("/parts/second.part"), S_OK);
  ASSERT_EQ(gen.AddDocument("/parts/second.part"), S_OK);  // twice gives two elements
  const std::string first = Path("first.xml");
  ASSERT_EQ(gen.SaveDocument(first.c_str()), S_OK);

  const std::string expected =
      std::string(kHeader) +
      "<Document COGx=\"COGx\" COGy=\"COGy\" COGz=\"COGz\" FilePath=\"/parts/Gehäuse.part\" "
      "Gx=\"Gx\" Gy=\"Gy\" Gz=\"Gz\" OriginalArea=\"OriginalArea\" OriginalType=\"OriginalType\" "
      "OriginalVolume=\"a&gt;b&lt;c&amp;d&quot;e\" QMXFilePath=\"tab&#9;line&#10;end&#13;\" "
      "TranslationTime=\"TranslationTime\"/>\n"
      "<Document FilePath=\"/parts/second.part\"/>\n"
      "<Document FilePath=\"/parts/second.part\"/>\n"
      "</E-BOM>\n";
  EXPECT_EQ(VEKReadWholeFile(first), expected);

  // Loaded again and saved, the file keeps every byte: no property lost, no
  // line break doubled.
  VEKOrbXMLDataFileGeneration again;
  ASSERT_EQ(again.LoadDocument(first.c_str()), S_OK);
  EXPECT_EQ(again.AddAttribute("Gx", "1"), E_FAIL);  // no current document after a load
  const std::string second = Path("second.xml");
  ASSERT_EQ(again.SaveDocument(second.c_str()), S_OK);
  EXPECT_EQ(VEKReadWholeFile(second), expected);
  ASSERT_EQ(again.AddDocument("/parts/third.part"), S_OK);
  ASSERT_EQ(again.SaveDocument(second.c_str()), S_OK);
  EXPECT_NE(VEKReadWholeFile(second).find("<Document FilePath=\"/parts/third.part\"/>\n</E-BOM>\n"),
            std::string::npos);
}

TEST_F(DataFileTest, RefusesWhatTheStateOrTheArgumentsDoNotAllow) {
  const std::string out = Path("out.xml");
  VEKOrbXMLDataFileGeneration fresh;
  EXPECT_EQ(fresh.AddDocument("/a.part"), E_FAIL);
  EXPECT_EQ(fresh.AddAttribute("Gx", "1"), E_FAIL);
  EXPECT_EQ(fresh.LoadDocument(nullptr), E_FAIL);  // argument check: not started
  ASSERT_EQ(fresh.CreateDocument(), S_OK);
  EXPECT_EQ(fresh.AddDocument(nullptr), E_FAIL);
  EXPECT_EQ(fresh.AddAttribute("OriginalVolume", "1"), E_FAIL);  // before any AddDocument
  ASSERT_EQ(fresh.AddDocument("/a.part"), S_OK);
  EXPECT_EQ(fresh.CreateDocument(), E_FAIL);  // the document stays the first one
  EXPECT_EQ(fresh.LoadDocument(Write("good.xml", std::string(kHeader) + "</E-BOM>").c_str()),
            E_FAIL);
  for (const char* name : {"originalvolume", "OriginalVolume ", "", "FilePath", "Version"}) {
    EXPECT_EQ(fresh.AddAttribute(name, "1"), E_FAIL) << name;
  }
  EXPECT_EQ(fresh.AddAttribute(nullptr, "1"), E_FAIL);
  // Characters that no XML file can hold would make the saved file unloadable.
  for (const char* value : {"bell\x07", "\x1f", "\xef\xbf\xbe"}) {
    EXPECT_EQ(fresh.AddAttribute("Gx", value), E_FAIL) << value;
    EXPECT_EQ(fresh.AddDocument(value), E_FAIL) << value;
    // The refused entry leaves no current document: its properties must not
    // land on the entry made before it.
    EXPECT_EQ(fresh.AddAttribute("Gx", "1"), E_FAIL) << value;
  }
  EXPECT_EQ(fresh.AddDocument(nullptr), E_FAIL);
  EXPECT_EQ(fresh.AddAttribute("Gx", "1"), E_FAIL);
  EXPECT_EQ(fresh.AddAttribute("Gx", nullptr), E_FAIL);
  ASSERT_EQ(fresh.SaveDocument(out.c_str()), S_OK);
  EXPECT_EQ(VEKReadWholeFile(out), std::string(kHeader) + "<Document FilePath=\"/a.part\"/>\n</E-BOM>\n");

  // A file of another version is refused, and the object stays started.
  VEKOrbXMLDataFileGeneration other;
  const std::string v2 = Write("v2.xml", "<E-BOM Version=\"0.2\"/>");
  EXPECT_EQ(other.LoadDocument(v2.c_str()), E_FAIL);
  EXPECT_EQ(other.CreateDocument(), E_FAIL);
  // The refused file's document was taken all the same: it is what is saved.
  ASSERT_EQ(other.AddDocument("/b.part"), S_OK);
  ASSERT_EQ(other.SaveDocument(out.c_str()), S_OK);
  EXPECT_EQ(VEKReadWholeFile(out),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<E-BOM Version=\"0.2\">\n"
            "<Document FilePath=\"/b.part\"/>\n</E-BOM>\n");
  for (const char* content : {"<E-BOM/>", "<EBOM Version=\"0.1\"/>", "<e-bom Version=\"0.1\"/>"}) {
    VEKOrbXMLDataFileGeneration g;
    EXPECT_EQ(g.LoadDocument(Write("other.xml", content).c_str()), E_FAIL) << content;
  }
}

// Files that cannot be read or parsed fail without an exception and leave no
// document behind.
TEST_F(DataFileTest, LoadRefusesUnreadableAndUnsafeFiles) {
  const std::string secret = Write("secret.txt", "secret");
  struct Case {
    const char* what;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"missing file", Path("missing.xml")},
      {"directory", dir},
      {"empty path", ""},
      {"empty file", Write("empty.xml", "")},
      {"truncated", Write("truncated.xml", "<E-BOM Version=\"0.1\"><Document FilePath=\"a\"")},
      {"malformed", Write("malformed.xml", "<E-BOM Version=\"0.1\"><a></b></E-BOM>")},
      {"binary", Write("binary.xml", std::string("\x00\xff\xfe<E-BOM", 9))},
      {"external entity",
       Write("xxe.xml", "<?xml version=\"1.0\"?><!DOCTYPE E-BOM [<!ENTITY x SYSTEM \"file://" +
                            secret +
                            "\">]><E-BOM Version=\"0.1\"><Document FilePath=\"&x;\"/></E-BOM>")},
      {"url as path", "http://127.0.0.1:9/data.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEKOrbXMLDataFileGeneration g;
    EXPECT_EQ(g.LoadDocument(c.path.c_str()), E_FAIL);
    EXPECT_EQ(g.AddDocument("/a.part"), E_FAIL);
    EXPECT_EQ(g.CreateDocument(), E_FAIL);
  }
}

// A failed save reports the failure and leaves the previous file as it was;
// these paths fail for root too.
TEST_F(DataFileTest, SaveRefusalsWriteNothing) {
  const std::string previous = Write("previous.xml", "previous content");
  VEKOrbXMLDataFileGeneration fresh;
  EXPECT_EQ(fresh.SaveDocument(previous.c_str()), E_FAIL);  // no document: nothing to save
  EXPECT_EQ(VEKReadWholeFile(previous), "previous content");

  VEKOrbXMLDataFileGeneration gen;
  ASSERT_EQ(gen.CreateDocument(), S_OK);
  mkdir(Path("sub").c_str(), 0755);
  // The failure behind each refusal, with errno where a system call failed.
  const struct {
    std::string path;
    HRESULT failure;
  } refused[] = {
      {"", E_FAIL},
      {dir, Errno(EISDIR)},
      {Path("sub"), Errno(EISDIR)},
      {Path("missing/dir/out.xml"), Errno(ENOENT)},
      {"/dev/full", Errno(ENOSPC)},
  };
  EXPECT_EQ(gen.SaveDocument(nullptr), E_FAIL);
  EXPECT_EQ(gen.GetSaveFailure(), E_FAIL);
  for (const auto& c : refused) {
    EXPECT_EQ(gen.SaveDocument(c.path.c_str()), E_FAIL) << c.path;
    EXPECT_EQ(gen.GetSaveFailure(), c.failure) << c.path;
  }
  rmdir(Path("sub").c_str());
  EXPECT_EQ(VEKReadWholeFile(previous), "previous content");
  EXPECT_EQ(VEKEntryNames(dir), std::set<std::string>{"previous.xml"});  // no temporary left
  ASSERT_EQ(gen.SaveDocument(previous.c_str()), S_OK);
  EXPECT_EQ(gen.GetSaveFailure(), S_OK);
  std::string empty = kHeader;
  empty.replace(empty.size() - 2, 2, "/>\n");
  EXPECT_EQ(VEKReadWholeFile(previous), empty);
}

// A read-only file is refused as opening it for writing would be, and a file
// that is replaced keeps its permissions. Root may write any file, so the
// refusal is checked as an unprivileged user in a child process.
TEST_F(DataFileTest, SaveKeepsReadOnlyFilesAndPermissions) {
  VEKOrbXMLDataFileGeneration gen;
  ASSERT_EQ(gen.CreateDocument(), S_OK);
  const std::string kept = Write("kept.xml", "previous content");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(gen.SaveDocument(kept.c_str()), S_OK);
  struct stat info;
  ASSERT_EQ(stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_NE(VEKReadWholeFile(kept), "previous content");

  const std::string readOnly = Write("readonly.xml", "previous content");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(gen.SaveDocument(readOnly.c_str()), E_FAIL);
    EXPECT_EQ(gen.GetSaveFailure(), Errno(EACCES));
  } else {
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // the directory itself is writable
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(gen.SaveDocument(readOnly.c_str()) == E_FAIL && gen.GetSaveFailure() == Errno(EACCES) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the read-only file was saved over";
  }
  EXPECT_EQ(VEKReadWholeFile(readOnly), "previous content");
  EXPECT_EQ(VEKEntryNames(dir).size(), 2u);  // no temporary left
}

TEST_F(DataFileTest, CopiesShareOneDocument) {
  auto original = std::make_unique<VEKOrbXMLDataFileGeneration>();
  VEKOrbXMLDataFileGeneration beforeStart(*original);
  ASSERT_EQ(original->CreateDocument(), S_OK);
  VEKOrbXMLDataFileGeneration copy(*original);
  EXPECT_EQ(copy.CreateDocument(), E_FAIL);  // its flag was copied as started
  ASSERT_EQ(copy.AddDocument("/from-copy.part"), S_OK);
  // The copy's new Document is its own current one, not the original's.
  EXPECT_EQ(original->AddAttribute("Gx", "7"), E_FAIL);
  EXPECT_EQ(beforeStart.CreateDocument(), S_OK);  // an own, separate flag and document
  original.reset();
  const std::string out = Path("copy.xml");
  ASSERT_EQ(copy.SaveDocument(out.c_str()), S_OK);
  EXPECT_EQ(VEKReadWholeFile(out),
            std::string(kHeader) + "<Document FilePath=\"/from-copy.part\"/>\n</E-BOM>\n");
}

TEST(DataFileLines, EveryTagEndsALine) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"<a><b/></a>", "<a>\n<b/>\n</a>\n"},
      {"<a><b/></a>\n", "<a>\n<b/>\n</a>\n"},                // the text's last line feed is dropped
      {"<a>\n<b/>\n</a>", "<a>\n<b/>\n</a>\n"},              // a line feed after ">" is not doubled
      {"<?x?>\n<a>text</a>tail", "<?x?>\n<a>\ntext</a>\n"},  // after the last ">" is dropped
      {"<a>>\n<b/>", "<a>\n\n<b/>\n"},                       // runs of ">" count as one
      {"", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    VEKWriteOneTagPerLine(c.text, out);
    EXPECT_EQ(out.str(), c.written) << c.text;
  }
}

}  // namespace
