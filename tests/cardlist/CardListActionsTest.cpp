#include "cardlist/CardListActions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "res/StringIds.h"
#include "tests/cardlist/TempDir.h"

namespace {

// Notes every call the actions make, in order, and answers the settings dialog and
// the selection as the case says.
class RecordingListView : public CardListView {
public:
    // -1 is no row selected; Delete and Modify then show the tip and do nothing else.
    int selected = -1;
    std::optional<std::string> dialogIp;  // the address typed; none for Cancel
    std::vector<std::string> calls;

    bool EditCard(ScreenInfo& record) override {
        calls.push_back("edit " + record.Ip());
        // Cancel returns before the record is touched.
        if (!dialogIp) {
            return false;
        }
        record.SetIp(*dialogIp);
        record.NetPort = 5005;
        return true;
    }
    int SelectedRow() const override { return selected; }
    void ShowBox(CardListBox kind, int textId) override {
        calls.push_back(std::string(kind == CardListBox::Tip ? "tip " : "error ") +
                        std::to_string(textId));
    }
    void AddRow(const ScreenInfo& record) override { calls.push_back("add " + record.Ip()); }
    void SetCells(int row, const ScreenInfo& record) override {
        calls.push_back("cells " + std::to_string(row) + " " + record.Ip());
    }
    void RemoveRow(int row) override { calls.push_back("remove " + std::to_string(row)); }
    // Told of failures as well as successes, so "not saved" in a case means the attempt was made
    // and reported, not skipped.
    void Saved(const FileOutcome& written) override {
        calls.push_back(written ? "saved" : "not saved");
    }
};

enum class ListAction { Add, Delete, Modify, EditRow };

// Reads through a store of its own, so the result is what is on disk and not what the store under
// test holds in memory.
std::vector<std::string> IpsInFile(const std::string& path) {
    CardStore reader(path);
    EXPECT_FALSE(reader.LoadCardList());
    std::vector<std::string> ips;
    for (std::size_t i = 0; i < reader.Count(); ++i) {
        ips.push_back(reader.At(i).Ip());
    }
    return ips;
}

const std::string kIpInUse = "error " + std::to_string(kMsgIpInUse);
const std::string kSelectCard = "tip " + std::to_string(kMsgSelectCard);

// Each button on a list of two cards: what the window is asked to do, in order, and
// what the file lists afterwards. A change refused because another program removed
// the card first leaves the rows alone and is said; the file is written only after
// the dialog's OK and the checks.
TEST(CardListActionsTest, ButtonsAskTheWindowAndWriteTheFile) {
    const struct {
        const char* name;
        ListAction action;
        int selected;
        std::optional<std::string> dialogIp;
        bool otherProgramRemovesFirst;
        std::vector<std::string> calls;
        std::vector<std::string> fileIps;
    } cases[] = {
        {"add",
         ListAction::Add,
         0,
         "10.0.0.3",
         false,
         {"edit ", "add 10.0.0.3", "saved"},
         {"10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {"add a listed address",
         ListAction::Add,
         -1,
         "10.0.0.02",
         false,
         {"edit ", kIpInUse},
         {"10.0.0.1", "10.0.0.2"}},
        {"add cancelled",
         ListAction::Add,
         -1,
         std::nullopt,
         false,
         {"edit "},
         {"10.0.0.1", "10.0.0.2"}},
        {"add after another program's removal",
         ListAction::Add,
         -1,
         "10.0.0.3",
         true,
         {"edit ", "add 10.0.0.3", "saved"},
         {"10.0.0.2", "10.0.0.3"}},
        {"delete without a row",
         ListAction::Delete,
         -1,
         std::nullopt,
         false,
         {kSelectCard},
         {"10.0.0.1", "10.0.0.2"}},
        {"delete", ListAction::Delete, 1, std::nullopt, false, {"remove 1", "saved"}, {"10.0.0.1"}},
        {"delete a card already removed",
         ListAction::Delete,
         0,
         std::nullopt,
         true,
         {"not saved"},
         {"10.0.0.2"}},
        {"modify without a row",
         ListAction::Modify,
         -1,
         "10.0.0.9",
         false,
         {kSelectCard},
         {"10.0.0.1", "10.0.0.2"}},
        {"modify",
         ListAction::Modify,
         0,
         "10.0.0.9",
         false,
         {"edit 10.0.0.1", "cells 0 10.0.0.9", "saved"},
         {"10.0.0.9", "10.0.0.2"}},
        // Modify has no check of listed addresses.
        {"modify to a listed address",
         ListAction::Modify,
         1,
         "10.0.0.1",
         false,
         {"edit 10.0.0.2", "cells 1 10.0.0.1", "saved"},
         {"10.0.0.1", "10.0.0.1"}},
        {"modify cancelled",
         ListAction::Modify,
         0,
         std::nullopt,
         false,
         {"edit 10.0.0.1"},
         {"10.0.0.1", "10.0.0.2"}},
        {"modify a card already removed",
         ListAction::Modify,
         0,
         "10.0.0.9",
         true,
         {"edit 10.0.0.1", "not saved"},
         {"10.0.0.2"}},
        // A double-click edits its own row, whichever is chosen.
        {"row edited",
         ListAction::EditRow,
         -1,
         "10.0.0.7",
         false,
         {"edit 10.0.0.2", "cells 1 10.0.0.7", "saved"},
         {"10.0.0.1", "10.0.0.7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Set.ini");
        CardStore store(path);
        for (const char* ip : {"10.0.0.1", "10.0.0.2"}) {
            ScreenInfo record;
            record.SetIp(ip);
            record.NetPort = 5005;
            ASSERT_TRUE(store.AppendCard(record));
        }
        if (c.otherProgramRemovesFirst) {
            CardStore other(path);
            ASSERT_FALSE(other.LoadCardList());
            ASSERT_TRUE(other.RemoveCard(0));
        }
        RecordingListView view;
        view.selected = c.selected;
        view.dialogIp = c.dialogIp;
        CardListActions actions(store, view);
        switch (c.action) {
            case ListAction::Add:
                actions.Add();
                break;
            case ListAction::Delete:
                // The result tells whether a row was selected, not whether the file was written:
                // the card already removed gives true along with "not saved".
                EXPECT_EQ(actions.Delete(), c.selected >= 0);
                break;
            case ListAction::Modify:
                actions.Modify();
                break;
            case ListAction::EditRow:
                // The row is passed in and the case leaves the selection at -1, so an action that
                // asked for the selected row would fail here.
                actions.EditRow(1);
                break;
        }
        // Compares the whole list, so an extra call or a changed order fails as well as a missing
        // one. In the successful cases the row changes first and "saved" follows.
        EXPECT_EQ(view.calls, c.calls);
        EXPECT_EQ(IpsInFile(path), c.fileIps);
    }
}

// A card that cannot be written is not shown as added, and the failure is said.
TEST(CardListActionsTest, AddThatCannotBeWrittenAddsNoRow) {
    TempDir dir;
    WriteBytes(dir.File("plain"), "");  // a file where the settings' folder would be
    // The folder cannot be made because a plain file has its name, so the write fails whatever
    // rights the test runs with.
    CardStore store(dir.File("plain/Set.ini"));
    RecordingListView view;
    view.dialogIp = "10.0.0.3";
    CardListActions actions(store, view);
    actions.Add();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"edit ", "not saved"}));
    // The store drops the card as well; otherwise its count would be one ahead of the rows shown.
    EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
