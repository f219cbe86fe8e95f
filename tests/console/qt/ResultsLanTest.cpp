// "View Results" during a real pass on the virtual LAN: the card list stays open while
// the simulated cards answer, stay silent or refuse, and its rows follow. Runs inside
// scripts/with-vlan.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTableWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "console/qt/MainDialog.h"
#include "correction/LanCorrections.h"
#include "link/Clock.h"
#include "res/StringTable.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

// Made once and never destroyed: Qt's own globals may be gone by the time static
// objects are.
void MakeApplication() {
    static int argc = 1;
    static char name[] = "results_lan_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
    }
}

class ResultsLanTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeApplication();
        SetLanguage(Language::English);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string WriteSettings(const std::vector<std::string>& addresses) {
        std::ofstream file(directory / "Set.ini");
        file << "[INIT]\nnCount=" << addresses.size() << "\n";
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            file << "[Screen" << i + 1 << "]\nIpAddress=" << addresses[i] << "\n";
        }
        return (directory / "Set.ini").string();
    }

    std::filesystem::path directory = [] {
        char pattern[] = "/tmp/resultslan-XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    SimProcess sim;
    RecordingBoxes boxes;
};

// The colour of a row as the list paints it, sampled in its port cell.
QColor RowColour(QTableWidget& list, int row) {
    const QImage image = list.viewport()->grab().toImage();
    const QRect cell = list.visualRect(list.model()->index(row, 3));
    return image.pixelColor(cell.right() - 3, cell.center().y());
}

std::string Colours(QTableWidget& list) {
    std::string colours;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QColor colour = RowColour(list, row);
        colours += colour == QColor(0, 255, 0)     ? 'G'
                   : colour == QColor(255, 0, 0)   ? 'R'
                   : colour == QColor(255, 255, 0) ? 'Y'
                                                   : '-';
    }
    return colours;
}

TEST_F(ResultsLanTest, RowsTurnGreenAndRedAsTheCardsAnswerWhileTheListIsOpen) {
    std::string error;
    ASSERT_TRUE(sim.Start({"--card", "10.78.0.1", "--card", "10.78.1.1,mode=silent", "--card",
                           "10.78.2.1,mode=refuse", "--card", "10.78.0.2"},
                          error))
        << error;
    CardStore store(WriteSettings({"10.78.0.1", "10.78.1.1", "10.78.2.1", "10.78.0.2"}));
    ReachRegister reach;
    MainDialogSetup setup;
    setup.boxes = &boxes;
    setup.clock = &Clock::System();
    setup.sync = &ClockSync::System();
    setup.makeSender = [](IpPass& pass) { return std::make_unique<LanCorrections>(pass); };
    setup.relaunch = [] {};
    CMainDialog window(std::move(setup), store, reach);
    CScreenListDlg& results = window.CardList();
    results.OnInitDialog();
    results.show();
    auto* list = results.findChild<QTableWidget*>(QStringLiteral("list1014"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Colours(*list), "----");

    window.Pass().StartIpPass();
    EXPECT_EQ(Colours(*list), "YYYY");

    // The answering and refusing cards are done long before the silent one gives up
    // (three waits of half a second).
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (window.Pass().PassUnderWay() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const std::string colours = Colours(*list);
        if (seen.empty() || seen.back() != colours) {
            seen.push_back(colours);
        }
    }
    QApplication::processEvents();
    EXPECT_FALSE(window.Pass().PassUnderWay());
    EXPECT_EQ(Colours(*list), "GRRG");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "GYRG"), seen.end())
        << "the silent card's row stays yellow while the others are done";
    EXPECT_TRUE(results.isVisible());
    EXPECT_NE(results.RowToolTip(0).indexOf(QStringLiteral("Last eight passes: .......+")), -1);
    EXPECT_NE(results.RowToolTip(1).indexOf(QStringLiteral("Last eight passes: .......-")), -1);
    // A failed card's tooltip says why, as the card behaved.
    EXPECT_NE(results.RowToolTip(1).indexOf(QStringLiteral("(no reply within the attempts)")), -1)
        << results.RowToolTip(1).toStdString();
    EXPECT_NE(results.RowToolTip(2).indexOf(QStringLiteral("(the card refused the request)")), -1)
        << results.RowToolTip(2).toStdString();
}

}  // namespace
