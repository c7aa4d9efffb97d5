#pragma once
// The pop-ups on a site database of their own: group North (map key g-n)
// with the DVR Door (key k-door, stored user "user", password "pw"), a
// recorder on the bus that stands in for the data facade and the main window,
// the file and folder choosers answered by the test, and access to the
// pop-ups and their controls by the template's control numbers.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "../store/site_db_fixture.h"
#include "QV_cPopManager.h"
#include "QV_cPop_001.h"
#include "QV_cPop_002.h"
#include "QV_cPop_003.h"
#include "QV_cPop_010.h"
#include "QV_cPop_020.h"
#include "QV_cPop_030.h"
#include "popup_choosers.h"
#include "wait_for.h"

// The manager with its pop-ups in reach.
struct TestManager : QV_cPopManager {
  using QV_cPopManager::QV_cPopManager;
  QV_cPop_001* User() const { return m_pPop001; }
  QV_cPop_002* Group() const { return m_pPop002; }
  QV_cPop_003* Dvr() const { return m_pPop003; }
  QV_cPop_010* CreateGroup() const { return m_pPop010; }
  QV_cPop_020* CreateDvr() const { return m_pPop020; }
  QV_cPop_030* Accounts() const { return m_pPop001 ? m_pPop001->AccountManager() : nullptr; }
  // Every created pop-up, the account manager included.
  std::vector<QWidget*> All() const {
    std::vector<QWidget*> all;
    for (QWidget* w : std::initializer_list<QWidget*>{User(), Group(), Dvr(), CreateGroup(), CreateDvr(), Accounts()}) {
      if (w) all.push_back(w);
    }
    return all;
  }
  std::vector<QWidget*> Visible() const {
    std::vector<QWidget*> visible;
    for (QWidget* w : All()) {
      if (w->isVisible()) visible.push_back(w);
    }
    return visible;
  }
};

// What the pop-ups broadcast, with copies of the texts they point to.
struct BusRecord {
  UINT msg;
  std::vector<QString> w, l;
};

struct BusRecorder : QV_cRegedit {
  BusRecorder() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    auto texts = [](std::uintptr_t p, int n) {
      const QString* s = FromParam<QString>(p);
      return s ? std::vector<QString>(s, s + n) : std::vector<QString>{};
    };
    switch (msg) {
      case UM_CREATE_DVR:
        records.push_back({msg, texts(wParam, 10), {}});
        break;
      case UM_CHANGE_DVR:
        records.push_back({msg, texts(wParam, 1), texts(std::uintptr_t(lParam), 7)});
        break;
      case UM_RENAME_GROUP:
      case UM_DISCONNECT_BY_KEY:
        records.push_back({msg, texts(wParam, 1), texts(std::uintptr_t(lParam), 1)});
        break;
      case UM_BG_IMAGE_CHANGED:
        records.push_back({msg, {}, texts(std::uintptr_t(lParam), 1)});
        break;
      default:
        break;
    }
    if (onMessage) onMessage(msg);
    return 0;
  }
  std::vector<BusRecord> Of(UINT msg) const {
    std::vector<BusRecord> of;
    for (const auto& r : records) {
      if (r.msg == msg) of.push_back(r);
    }
    return of;
  }
  std::vector<BusRecord> records;
  std::function<void(UINT)> onMessage;
};

class PopupTest : public SiteDbTest {
 protected:
  void SetUp() override {
    SiteDbTest::SetUp();
    AddGroupRow("North", "g-n");
    AddSiteRow("North", "Door", "k-door");
    AddMapRow("k-door", "North", "Door", "g-n", "door.bmp");
    popupchooser::SetChoosers([this](QWidget*, const QString& start) { return Chosen(chosenFile_, start); },
                              [this](QWidget*, const QString& start) { return Chosen(chosenFolder_, start); });
    OpenBook();
    manager_ = std::make_unique<TestManager>();
  }
  // Loads the address book: the site database object on its own here.
  virtual void OpenBook() { Open(); }
  void TearDown() override {
    manager_.reset();
    popupchooser::SetChoosers(nullptr, nullptr);
    SiteDbTest::TearDown();
  }

  // Loads the store again after rows were added; the bus and the manager start afresh.
  void Reopen() {
    manager_.reset();
    store_.reset();
    OpenBook();
    bus_.OnInitDialog();
    manager_ = std::make_unique<TestManager>();
  }
  void AddMapRow(const QString& key, const QString& group, const QString& name, const QString& parent,
                 const QString& path) {
    Sql().Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, ?, '0.5', '0.5', '0.', ?)",
        {key, group, name, parent, path});
  }
  static void LogOnAs(const QString& id, const QString& permission) {
    const QString row[3] = {id, "", permission};
    QV_cUserDB::SetLogOn(row);
  }

  // The control numbered id of pop-up.
  template <typename W = QLineEdit>
  static W* Ctrl(QWidget* pop, int id) {
    W* control = pop ? pop->findChild<W*>(QString("ctrl%1").arg(id)) : nullptr;
    EXPECT_TRUE(control) << "control " << id;
    return control;
  }
  // Types text into an edit as the operator would, replacing what was there.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Types a whole DVR entry into the create-DVR or the DVR pop-up.
  static void TypeDvrEntry(QWidget* pop, const QString& name, const QString& address, const QString& port,
                           const QString& userId = "admin", const QString& password = "secret") {
    const std::pair<int, QString> fields[] = {{5023, name},   {5024, address},  {5025, port},
                                              {5026, userId}, {5027, password}, {5028, password}};
    for (const auto& [id, text] : fields) Type(Ctrl(pop, id), text);
  }
  // Clicks button id of pop-up and awaits the answer of the password work
  // the click started, if any.
  static void Click(QWidget* pop, int id) {
    QTest::mouseClick(Ctrl<QAbstractButton>(pop, id), Qt::LeftButton);
    auto* dialog = qobject_cast<PopupDialog*>(pop);
    EXPECT_TRUE(!dialog || WaitFor([&] { return !dialog->IsWorking(); }));
  }

  // The texts of every line edit of every pop-up, shown or not.
  std::vector<QString> EditTexts() const {
    std::vector<QString> texts;
    for (QWidget* pop : manager_->All()) {
      for (const QLineEdit* edit : pop->findChildren<QLineEdit*>()) texts.push_back(edit->text());
    }
    return texts;
  }

  std::unique_ptr<TestManager> manager_;
  BusRecorder bus_;
  QString chosenFile_, chosenFolder_;
  std::vector<QString> chooserStarts_;

 private:
  QString Chosen(const QString& answer, const QString& start) {
    chooserStarts_.push_back(start);
    return answer;
  }
};
