// The "Import..." command with its dialogs answered by the test: plot choice,
// start folder, "ImportPath", the file it produces (the same bytes as the viewer
// core's import of the same list), the values panel shown item by item and
// cleared, and the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportCommand.h"
#include "PlotFixtures.h"
#include "TestSupport.h"
#include "ZebConfig.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::string DataFile(const std::string& name) { return testsupport::SourceDir() + "/tests/viewer/data/" + name; }

// The viewer window as the command sees it: two plots with entry texts and
// files, and a record of what was shown and selected.
struct FakeViewer : ImportHost {
    wxArrayString entries[2];
    PlotFiles files[2];
    struct Shown {
        int plot, start, end;
        float pl;
    };
    std::vector<Shown> shown;
    std::vector<std::vector<int>> selections;  // {plot, start, end}

    wxWindow* ImportParent() override { return nullptr; }
    wxArrayString ImportPlotEntries(int plot) override { return entries[plot]; }
    PlotFiles ImportPlotFiles(int plot) override { return files[plot]; }
    void ShowImportItem(int plot, int start, int end, const ProgrammeLoudness& loudness, const MaxAndRms&) override {
        shown.push_back({plot, start, end, loudness.pl});
    }
    void SetSelectionRange(int plot, int start, int end) override { selections.push_back({plot, start, end}); }
};

// The answers the test gives, and what the command asked.
struct Answers {
    int plotChoice = -1;
    wxString file;
    std::vector<wxArrayString> plotQuestions;
    std::vector<wxString> folders;
    std::vector<std::pair<wxString, wxString>> messages;

    ImportSeams Seams() {
        ImportSeams s;
        s.choosePlot = [this](const wxArrayString& items) {
            plotQuestions.push_back(items);
            return plotChoice;
        };
        s.chooseFile = [this](wxWindow*, const wxString& folder) {
            folders.push_back(folder);
            return file;
        };
        s.message = [this](const wxString& text, const wxString& title) { messages.emplace_back(text, title); };
        return s;
    }
};

struct ImportFixture : ::testing::Test {
    TempDir dir;
    SamplePlot sample;
    FakeViewer viewer;
    Answers answers;
    ZebConfig config;
    wxString importPath;
    wxString importOutPath;
    AvecoParser parser;
    LoudnessHistograms histograms;

    wxString List() const { return wxString::FromUTF8(dir.file("asrun_2015-04-02.csv").c_str()); }

    void SetUp() override {
        ASSERT_TRUE(WriteFileBytes(dir.file("asrun_2015-04-02.csv"), ReadFileBytes(DataFile("asrun_2015-04-02.csv"))));
        answers.file = List();
    }
    void LoadPlot(int p, const wxString& entry) {
        viewer.entries[p].Add(entry);
        viewer.files[p] = sample.files;
    }
    ImportRun Run() {
        return RunImportCommand(viewer, parser, histograms, ImportSettings{importPath, importOutPath, config},
                                answers.Seams());
    }
};

// Plot 1 only: no plot question; the file matches the core's expected output;
// every measured item was shown in plot 1's panel in list order, then the
// selection cleared; "ImportPath" took the chosen list (value and key).
TEST_F(ImportFixture, ProducesTheCoreFileShowsItemsAndClears) {
    LoadPlot(0, "Studio_2015-04-02_06-00-00.ldf");
    ImportRun run = Run();
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.plot, 0);
    EXPECT_TRUE(answers.plotQuestions.empty());
    ASSERT_EQ(run.outcome.code, ImportOutcome::SAVED) << run.outcome.Message();
    EXPECT_EQ(ReadFileBytes(dir.file("asrun_2015-04-02_C.csv")),
              ReadFileBytes(DataFile("asrun_2015-04-02_C.expected.csv")));

    // The five items with readable times, in list order, in half-seconds.
    ASSERT_EQ(viewer.shown.size(), 5u);
    const int starts[] = {6 * 3600 + 600, 6 * 3600 + 3000, 7 * 3600 + 1800, 12 * 3600, 23 * 3600 + 3000};
    const int lengths[] = {1200, 1200, 600, 3600, 1200};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(viewer.shown[i].plot, 0);
        EXPECT_EQ(viewer.shown[i].start, 2 * starts[i]) << i;
        EXPECT_EQ(viewer.shown[i].end, 2 * (starts[i] + lengths[i])) << i;  // 23:50 + 20 min: past 24:00
    }
    EXPECT_NEAR(viewer.shown[0].pl, -23.0f, 0.05f);
    EXPECT_EQ(viewer.selections, (std::vector<std::vector<int>>{{0, 0, 0}}));

    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].second, "Import");
    EXPECT_EQ(answers.messages[0].first,
              "Calculated file saved as\n " + wxString::FromUTF8(dir.file("asrun_2015-04-02_C.csv").c_str()));

    EXPECT_EQ(importPath, List());
    wxString stored;
    config.ReadString("Internal", "ImportPath", stored);
    EXPECT_EQ(stored, List());
    EXPECT_EQ(answers.folders, std::vector<wxString>{wxString()});
}

// Which plot is measured, and whether the user is asked.
TEST_F(ImportFixture, PlotChoice) {
    struct Case {
        bool plot1, plot2;
        int choice;
        bool asked;
        int plot;
    } cases[] = {
        {true, true, 1, true, 1},    // second item chosen
        {true, true, 0, true, 0},    // first item
        {true, true, -1, true, 0},   // cancelled: plot 1, and the import goes on
        {false, true, -1, false, 1}, // only plot 2 holds files
    };
    for (const Case& c : cases) {
        FakeViewer fresh;
        viewer = fresh;
        answers = Answers();
        answers.file = List();
        if (c.plot1) LoadPlot(0, "/logs/Studio_2015-04-02_06-00-00.ldf");
        if (c.plot2) LoadPlot(1, "Other_2015-04-02_07-00-00.ldf");
        answers.plotChoice = c.choice;
        ImportRun run = Run();
        SCOPED_TRACE(testing::Message() << c.plot1 << c.plot2 << " choice " << c.choice);
        EXPECT_EQ(run.plot, c.plot);
        EXPECT_EQ(answers.plotQuestions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(answers.plotQuestions[0][0], "Plot 1: /logs/Studio_2015-04-02_06-00-00.ldf");
            EXPECT_EQ(answers.plotQuestions[0][1], "Plot 2: Other_2015-04-02_07-00-00.ldf");
        }
        ASSERT_EQ(run.outcome.code, ImportOutcome::SAVED);
        ASSERT_FALSE(viewer.shown.empty());
        EXPECT_EQ(viewer.shown.front().plot, c.plot);
        EXPECT_EQ(viewer.selections, (std::vector<std::vector<int>>{{c.plot, 0, 0}}));
    }
}

// "ImportPath" already set: the dialog opens in its folder and it stays;
// "ImportOutPath" set: the result goes there.
TEST_F(ImportFixture, SettingsFoldersAndOutPath) {
    TempDir out;
    importPath = "/srv/lists/older.csv";
    importOutPath = out.wxPath();
    LoadPlot(0, "Studio_2015-04-02_06-00-00.ldf");
    ImportRun run = Run();
    ASSERT_EQ(run.outcome.code, ImportOutcome::SAVED);
    EXPECT_EQ(answers.folders, std::vector<wxString>{"/srv/lists"});
    EXPECT_EQ(importPath, "/srv/lists/older.csv");
    EXPECT_EQ(config.GetEntryType("Internal", "ImportPath"), -1);
    EXPECT_EQ(ReadFileBytes(out.file("asrun_2015-04-02_C.csv")),
              ReadFileBytes(DataFile("asrun_2015-04-02_C.expected.csv")));
    EXPECT_TRUE(ReadFileBytes(dir.file("asrun_2015-04-02_C.csv")).empty());

    EXPECT_EQ(ImportStartFolder("list.csv"), "");
    EXPECT_EQ(ImportStartFolder("/list.csv"), "");
    EXPECT_EQ(ImportStartFolder("/a/b\\c/list.csv"), "/a/b\\c");
}

// "ImportPath" naming a folder (as the settings dialog stores it): the dialog
// opens in that folder, not in the one above it. A trailing "/" changes nothing.
TEST_F(ImportFixture, ImportPathNamingAFolderIsTheStartFolder) {
    TempDir lists;
    LoadPlot(0, "Studio_2015-04-02_06-00-00.ldf");
    for (const wxString& setting : {lists.wxPath(), lists.wxPath() + "/"}) {
        answers.folders.clear();
        importPath = setting;
        ImportRun run = Run();
        ASSERT_EQ(run.outcome.code, ImportOutcome::SAVED);
        EXPECT_EQ(answers.folders, std::vector<wxString>{setting});
        EXPECT_EQ(importPath, setting) << "a set ImportPath is kept";
    }
    // A file, or a path that does not exist, opens in the folder part.
    EXPECT_EQ(ImportStartFolder(List()), dir.wxPath());
    EXPECT_EQ(ImportStartFolder(lists.wxPath() + "/gone"), lists.wxPath());
}

// Figures that round to zero are written "0.0", never "-0.0" (a true peak of
// -0.04 dBFS here), as the values panel shows them.
TEST_F(ImportFixture, FiguresThatRoundToZeroHaveNoSign) {
    FileSpec items;
    items.fromSec = 6 * 3600;
    items.toSec = 6 * 3600 + 1200;
    items.sample = [](int ch, uint32_t) { return ch == 0 ? -0.04f : -23.0f; };
    const auto file = MakeFile(items);
    viewer.entries[0].Add("Studio_2015-04-02_06-00-00.ldf");
    viewer.files[0] = {file.get()};
    ASSERT_TRUE(WriteFileBytes(dir.file("asrun_2015-04-02.csv"), "2015-04-02 06:05:00|00:10:00|Item|ID1\r\n"));
    ImportRun run = Run();
    ASSERT_EQ(run.outcome.code, ImportOutcome::SAVED) << run.outcome.Message();
    const std::string out = ReadFileBytes(dir.file("asrun_2015-04-02_C.csv"));
    EXPECT_NE(out.find("|Item|ID1|0.0|0.0|0.0\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("-0.0"), std::string::npos) << out;
}

// Cancelled file dialog: nothing happens. Another day's plot: "No entries
// found", no file, the selection stays. A write that fails is reported by name.
TEST_F(ImportFixture, CancelNoEntriesAndWriteFailure) {
    LoadPlot(0, "Studio_2015-04-02_06-00-00.ldf");
    answers.file.clear();
    ImportRun run = Run();
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(viewer.selections.empty());
    EXPECT_TRUE(importPath.empty());

    viewer.entries[0][0] = "Studio_2015-05-01_06-00-00.ldf";
    answers.file = List();
    run = Run();
    EXPECT_EQ(run.outcome.code, ImportOutcome::NO_ENTRIES);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], std::make_pair(wxString("No entries found for 2015-05-01"), wxString("Error")));
    EXPECT_TRUE(viewer.shown.empty());
    EXPECT_TRUE(viewer.selections.empty());
    EXPECT_TRUE(ReadFileBytes(dir.file("asrun_2015-04-02_C.csv")).empty());

    // The output folder is a regular file: the write fails (also as root).
    answers.messages.clear();
    viewer.entries[0][0] = "Studio_2015-04-02_06-00-00.ldf";
    ASSERT_TRUE(WriteFileBytes(dir.file("not a folder"), "x"));
    importOutPath = wxString::FromUTF8(dir.file("not a folder").c_str());
    run = Run();
    EXPECT_EQ(run.outcome.code, ImportOutcome::WRITE_FAILED);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].second, "Error");
    EXPECT_NE(answers.messages[0].first.find("not a folder"), wxString::npos) << answers.messages[0].first;
    EXPECT_EQ(viewer.selections, (std::vector<std::vector<int>>{{0, 0, 0}}));
}

}  // namespace
