// The create-DVR and DVR pop-ups: what an entry must look like, what they
// hand to the data facade, and that the DVR's password never shows.
#include <QCheckBox>

#include "popup_fixture.h"

namespace {

class DvrPopupTest : public PopupTest {
 protected:
  QV_cPop_020* ShowCreate() {
    manager_->ShowWindow(20, 1);
    return manager_->CreateDvr();
  }
  // Requests kind 3 with the address of a QString key, so k must outlive the ShowWindow call; the
  // default key is the DVR Door that the fixture stores.
  QV_cPop_003* ShowDvr(const char* key = "k-door") {
    QString k = key;
    manager_->ShowWindow(3, AsLParam(&k));
    return manager_->Dvr();
  }
  // Gives every field a value that passes, so each row below is accepted or refused on its own
  // field alone.
  void TypeValidEntry(QWidget* pop) { TypeDvrEntry(pop, "Gate", "10.0.0.9", "8000"); }
};

TEST_F(DvrPopupTest, NewEntriesAreCheckedFieldByField) {
  QV_cPop_020* pop = ShowCreate();
  ASSERT_TRUE(pop);
  // longId has 10 characters and longPassword 20, so together they make 30 characters of user ID
  // and password, which is accepted; one more 'u' makes 31, which is refused.
  const QString longId(10, 'u'), longPassword(20, 'p');
  const struct {
    int field;
    QString text;
    const char* notice;  // null: accepted
    // The control that must hold the focus after a refusal, or 0 where the entry is accepted.
    int focus;
  } table[] = {
      {5023, "", "DVR Name Error", 5023},
      {5023, " Gate", "First Character Error", 5023},
      {5023, "1Gate", "First Character Error", 5023},
      {5023, "Ägate", "First Character Error", 5023},
      {5023, "g", nullptr, 0},
      {5024, "", "URL Error", 5024},
      {5025, "", "Port Error", 5025},
      {5025, "0", "Port Error", 5025},
      {5025, "65535", "Port Error", 5025},
      {5025, "1", nullptr, 0},
      {5025, "65534", nullptr, 0},
      {5026, "", "UserID Error", 5026},
      {5026, "ad min", "The DVR user ID and password may not contain spaces or control characters.", 5026},
      {5026, "ad\tmin", "The DVR user ID and password may not contain spaces or control characters.", 5026},
      {5027, "se cret", "Password is don't same", 5027},
      {5026, longId, nullptr, 0},                        // "uid pwd" with the longest password: 31 bytes
      {5026, longId + "u", "The DVR user ID and password together may not be longer than 30 characters.", 5026},
  };
  // The port rows bound the accepted range: 0 and 65535 are refused, while 1 and 65534 pass. The
  // name must start with an ASCII letter, so a blank, a digit or "Ä" in first place is refused,
  // and the single letter "g" passes.
  for (const auto& row : table) {
    TypeValidEntry(pop);
    // For the length rows, the password and its confirmation both get the 20-character password
    // before the user ID is replaced, so the limit is reached by the ID's length alone.
    if (row.field == 5026 && row.text.startsWith(longId)) {
      Type(Ctrl(pop, 5027), longPassword);
      Type(Ctrl(pop, 5028), longPassword);
    }
    QLineEdit* edit = Ctrl(pop, row.field);
    edit->clear();
    edit->insert(row.text);  // pasted, so that control characters get in too
    // Notices and bus records are cleared for each row, so the checks see only what this click
    // produced.
    notices_.clear();
    bus_.records.clear();
    Click(pop, 1);
    if (row.notice) {
      EXPECT_EQ(Notices(), std::vector<QString>{row.notice}) << row.field << " '" << row.text.toStdString() << "'";
      EXPECT_TRUE(bus_.records.empty());
      // A refused entry puts the focus on the offending field and selects all of its text.
      EXPECT_EQ(QApplication::focusWidget(), Ctrl(pop, row.focus)) << row.text.toStdString();
      EXPECT_EQ(Ctrl(pop, row.focus)->selectedText(), Ctrl(pop, row.focus)->text());
    } else {
      EXPECT_TRUE(Notices().empty()) << row.field << " '" << row.text.toStdString() << "'";
      // An accepted entry reaches the facade as exactly one UM_CREATE_DVR message.
      EXPECT_EQ(bus_.Of(UM_CREATE_DVR).size(), 1u) << row.text.toStdString();
    }
    EXPECT_TRUE(pop->isVisible());  // the main window hides it once the tree changed
  }

  // Passwords that differ, contain blanks or controls, or are missing.
  const struct {
    // The password and its confirmation as entered; every row is refused with the focus on the
    // password edit.
    QString password, confirm;
    const char* notice;
  } passwords[] = {
      {"secret", "Secret", "Password is don't same"},
      {"", "", "Password Error"},
      {"se cret", "se cret", "The DVR user ID and password may not contain spaces or control characters."},
      {"sec\x7fret", "sec\x7fret", "The DVR user ID and password may not contain spaces or control characters."},
  };
  for (const auto& row : passwords) {
    TypeValidEntry(pop);
    // Inserted rather than typed, so the DEL character in the last row reaches the edit.
    Ctrl(pop, 5027)->clear();
    Ctrl(pop, 5027)->insert(row.password);
    Ctrl(pop, 5028)->clear();
    Ctrl(pop, 5028)->insert(row.confirm);
    notices_.clear();
    bus_.records.clear();
    Click(pop, 1);
    EXPECT_EQ(Notices(), std::vector<QString>{row.notice}) << row.password.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), Ctrl(pop, 5027));
    EXPECT_TRUE(bus_.records.empty());
  }
}

TEST_F(DvrPopupTest, CreateHandsTheTenFieldsToTheFacade) {
  QV_cPop_020* pop = ShowCreate();
  auto* kind = Ctrl<QComboBox>(pop, 5004);
  EXPECT_FALSE(kind->isEditable());
  ASSERT_EQ(kind->count(), 2);
  EXPECT_EQ(kind->itemText(0), "TR630");
  EXPECT_EQ(kind->itemText(1), "TR9716");
  EXPECT_EQ(Ctrl(pop, 5021)->text(), "Insert New Path");
  EXPECT_TRUE(Ctrl<QCheckBox>(pop, 5041)->isChecked());

  TypeValidEntry(pop);
  // Non-digits are dropped as they are typed, so "08x001" becomes "08001", and the facade below
  // receives "8001" without the leading zero.
  Type(Ctrl(pop, 5025), "08x001");  // digits only
  EXPECT_EQ(Ctrl(pop, 5025)->text(), "08001");
  kind->setFocus();
  // One Down key moves the kind from TR630 to TR9716; the click clears the check box, which starts
  // out checked.
  QTest::keyClick(kind, Qt::Key_Down);
  QTest::mouseClick(Ctrl<QCheckBox>(pop, 5041), Qt::LeftButton);
  Click(pop, 1);
  const auto created = bus_.Of(UM_CREATE_DVR);
  ASSERT_EQ(created.size(), 1u);
  // The ten texts travel in wParam as an array of QString, which BusRecorder copies as ten
  // entries.
  EXPECT_EQ(created[0].w, (std::vector<QString>{"Insert New Path", "North", "Gate", "10.0.0.9", "8001", "admin",
                                                "secret", "1", "TR9716", ""}));

  // The next opening starts afresh, the model with the typed fields.
  ASSERT_EQ(ShowCreate(), pop);
  // Showing the pop-up again returns the kind to index 0 and empties the six typed fields.
  EXPECT_EQ(kind->currentIndex(), 0);
  for (int id : {5023, 5024, 5025, 5026, 5027, 5028}) EXPECT_EQ(Ctrl(pop, id)->text(), "") << id;
}

TEST_F(DvrPopupTest, SettingPortFollowsTheTypedPort) {
  QV_cPop_020* pop = ShowCreate();
  const struct {
    const char* port;
    const char* setting;
  } table[] = {{"8000", "8001"}, {"1", "2"}, {"65534", "65535"}, {"65535", ""}, {"0", ""}, {"", ""}};
  // The setting port (5029) is the typed port plus one: 8000 gives 8001 and 65534 gives 65535. A
  // port of 65535 would give 65536, so the field shows nothing, as it also does for 0 and for an
  // empty port.
  for (const auto& row : table) {
    Type(Ctrl(pop, 5025), row.port);
    EXPECT_EQ(Ctrl(pop, 5029)->text(), row.setting) << row.port;
  }
  // The DVR pop-up derives its setting port the same way, from the stored port.
  ShowDvr();
  EXPECT_EQ(Ctrl(manager_->Dvr(), 5029)->text(), "8001");  // the stored port 8000
}

TEST_F(DvrPopupTest, BackgroundPathsUpTo245Characters) {
  QV_cPop_020* pop = ShowCreate();
  const QString folder = "/maps/";
  // "/maps/" has 6 characters, so 235 letters plus ".bmp" make a path of exactly 245, which is
  // accepted; the next path comes to 246.
  chosenFile_ = folder + QString(245 - folder.size() - 4, 'a') + ".bmp";
  Click(pop, 5001);
  EXPECT_EQ(Ctrl(pop, 5021)->text(), chosenFile_);
  EXPECT_TRUE(Ctrl<QPushButton>(pop, 1)->isEnabled());

  chosenFile_ = folder + QString(246 - folder.size() - 4, 'b') + ".bmp";
  Click(pop, 5001);
  EXPECT_EQ(Notices(), std::vector<QString>{"Character length is under 245"});
  // A refused path leaves the previous text in the path edit and disables OK.
  EXPECT_NE(Ctrl(pop, 5021)->text(), chosenFile_);
  EXPECT_FALSE(Ctrl<QPushButton>(pop, 1)->isEnabled());  // until shown again
  ShowCreate();
  EXPECT_TRUE(Ctrl<QPushButton>(pop, 1)->isEnabled());

  // A chosen path with backslashes is shown with forward slashes.
  chosenFile_ = "C:\\maps\\yard.bmp";
  Click(pop, 5001);
  EXPECT_EQ(Ctrl(pop, 5021)->text(), "C:/maps/yard.bmp");

  // The DVR pop-up's own text for a path too long; the chooser starts where
  // the stored background lies, a relative one in the program folder.
  notices_.clear();
  QV_cPop_003* dvr = ShowDvr();
  // The DVR pop-up refuses 246 characters with its own wording. Its chooser opens at the stored
  // background "door.bmp", which is relative and so is joined to GetCurrPath().
  chosenFile_ = QString(246, 'c');
  Click(dvr, 5001);
  EXPECT_EQ(Notices(), std::vector<QString>{"Plz.. Characters length is under 245"});
  EXPECT_EQ(chooserStarts_.back(), QV_cUserDB::GetCurrPath() + "door.bmp");
}

TEST_F(DvrPopupTest, EntryIsReadOnlyUntilModifyIsConfirmed) {
  QV_cPop_003* pop = ShowDvr();
  ASSERT_TRUE(pop && pop->isVisible());
  EXPECT_EQ(pop->windowTitle(), "Door");
  EXPECT_EQ(Ctrl(pop, 5022)->text(), "North");
  EXPECT_EQ(Ctrl(pop, 5023)->text(), "Door");
  EXPECT_EQ(Ctrl(pop, 5026)->text(), "user");
  EXPECT_EQ(Ctrl<QComboBox>(pop, 5004)->currentText(), "TR630");
  EXPECT_TRUE(Ctrl<QCheckBox>(pop, 5041)->isChecked());
  for (int id : {5023, 5024, 5025, 5026, 5027, 5028}) EXPECT_TRUE(Ctrl(pop, id)->isReadOnly()) << id;
  EXPECT_FALSE(Ctrl<QComboBox>(pop, 5004)->isEnabled());
  // True when no line edit of any pop-up, hidden or shown, holds the stored password "pw".
  const auto noPassword = [this] {
    const auto texts = EditTexts();
    return std::find(texts.begin(), texts.end(), "pw") == texts.end();
  };
  EXPECT_TRUE(noPassword());

  // OK without Modify stores only the background (announced: the map is on show).
  chosenFile_ = "/maps/door2.bmp";
  // Without Modify, OK writes only the new background to MapInfo and hides the pop-up. Because
  // kind 3 opens it for the map on show, the change is announced with a single
  // UM_BG_IMAGE_CHANGED.
  Click(pop, 5001);
  Click(pop, 1);
  EXPECT_FALSE(pop->isVisible());
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_nID = 'k-door'")[0][0], "/maps/door2.bmp");
  ASSERT_EQ(bus_.records.size(), 1u);
  EXPECT_EQ(bus_.records[0].msg, UINT(UM_BG_IMAGE_CHANGED));

  // Modify asks first; Cancel changes nothing.
  ShowDvr();
  bus_.records.clear();
  // confirm_ answers the question that Modify asks; when it is false, nothing is broadcast and the
  // fields stay read-only.
  confirm_ = false;
  Click(pop, 5003);
  EXPECT_TRUE(bus_.records.empty());
  EXPECT_TRUE(Ctrl(pop, 5023)->isReadOnly());
  confirm_ = true;
  // When the answer is yes, the DVR is first disconnected by name and key through
  // UM_DISCONNECT_BY_KEY, and then its fields and kind open for editing.
  Click(pop, 5003);
  const auto disconnects = bus_.Of(UM_DISCONNECT_BY_KEY);
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(disconnects[0].w, std::vector<QString>{"Door"});
  EXPECT_EQ(disconnects[0].l, std::vector<QString>{"k-door"});
  for (int id : {5023, 5024, 5025, 5026, 5027, 5028}) EXPECT_FALSE(Ctrl(pop, id)->isReadOnly()) << id;
  EXPECT_TRUE(Ctrl<QComboBox>(pop, 5004)->isEnabled());

  // Empty password edits keep the stored password; a typed one replaces it.
  Type(Ctrl(pop, 5023), "Gate");
  Click(pop, 1);
  auto changes = bus_.Of(UM_CHANGE_DVR);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].w, std::vector<QString>{"k-door"});
  // The change carries the key in wParam and seven texts in lParam. With both password edits
  // empty, the stored "pw" is sent, yet it never shows in an edit.
  EXPECT_EQ(changes[0].l, (std::vector<QString>{"Gate", "10.0.0.1", "8000", "user", "pw", "TR630", "1"}));
  EXPECT_TRUE(pop->isVisible());  // until the facade's change hides it
  EXPECT_TRUE(noPassword());

  // A new password typed without its confirmation is refused as a mismatch.
  Type(Ctrl(pop, 5027), "new");
  Click(pop, 1);
  EXPECT_EQ(Notices(), std::vector<QString>{"Password is don't same"});
  Type(Ctrl(pop, 5028), "new");
  // Clearing the check box turns the last text of the change from "1" into "".
  QTest::mouseClick(Ctrl<QCheckBox>(pop, 5041), Qt::LeftButton);
  Click(pop, 1);
  changes = bus_.Of(UM_CHANGE_DVR);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].l, (std::vector<QString>{"Gate", "10.0.0.1", "8000", "user", "new", "TR630", ""}));

  // Shown again, it is read-only again and the typed password is gone.
  pop->hide();
  // Showing the pop-up again restores the read-only state and empties the password edit.
  ShowDvr();
  EXPECT_TRUE(Ctrl(pop, 5023)->isReadOnly());
  EXPECT_EQ(Ctrl(pop, 5027)->text(), "");
}

TEST_F(DvrPopupTest, AnOlderModelIsShownButNotChosenAgain) {
  // Old is stored with a model that the kind list does not offer; it shows as TR410, and the list
  // still holds only its two entries after Modify.
  AddSiteRow("North", "Old", "k-old", "0");
  AddMapRow("k-old", "North", "Old", "g-n", "");
  Reopen();
  QV_cPop_003* pop = ShowDvr("k-old");
  EXPECT_EQ(Ctrl<QComboBox>(pop, 5004)->currentText(), "TR410");
  Click(pop, 5003);
  auto* kind = Ctrl<QComboBox>(pop, 5004);
  EXPECT_EQ(kind->count(), 2);
  Click(pop, 1);
  // OK is refused until a listed kind is chosen; one Down key then picks TR630, which the change
  // carries as its sixth text.
  EXPECT_EQ(Notices(), std::vector<QString>{"Choose the DVR kind."});
  EXPECT_TRUE(bus_.Of(UM_CHANGE_DVR).empty());
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);
  Click(pop, 1);
  ASSERT_EQ(bus_.Of(UM_CHANGE_DVR).size(), 1u);
  EXPECT_EQ(bus_.Of(UM_CHANGE_DVR)[0].l[5], "TR630");
}

}  // namespace
