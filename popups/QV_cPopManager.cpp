/*
 * Creates each configuration pop-up the first time it is asked for, keeps it in its own QPointer
 * slot and in m_arrPop, and reuses it after that. ShowWindow checks the operator's rights, fetches
 * the pop-up through GetObjectA, hides every pop-up and then sends it UM_POPUP_INIT synchronously.
 * A LogOffWatcher message window calls AllHideWnds on a log-out. DeleteWnds frees the pop-ups
 * through m_arrPop, and their slots turn null on their own.
 */
#include "QV_cPopManager.h"

#include "QV_cPop_001.h"
#include "QV_cPop_002.h"
#include "QV_cPop_003.h"
#include "QV_cPop_010.h"
#include "QV_cPop_020.h"
#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "popup_rules.h"
#include "qv_messages.h"
#include "ui_thread.h"

// Hides the pop-ups when the operator logs out, whoever asked for it.
struct QV_cPopManager::LogOffWatcher : QV_cRegedit {
  explicit LogOffWatcher(QV_cPopManager* manager) : owner(manager) { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    // A wParam of 0 marks a log-out; any other logon change leaves the pop-ups as they are.
    if (msg == UM_LOGON_CHANGED && wParam == 0) owner->AllHideWnds();
    return 0;
  }
  QV_cPopManager* owner;
};

QV_cPopManager::QV_cPopManager(QWidget* owner)
    : m_pOwner(owner), m_pWatcher(std::make_unique<LogOffWatcher>(this)) {}

QV_cPopManager::~QV_cPopManager() { DeleteWnds(); }

template <typename Pop>
Pop* QV_cPopManager::Created(QPointer<Pop>& slot) {
  // A QPointer turns null once its pop-up is deleted elsewhere, so a freed pop-up is rebuilt on
  // the next request; m_arrPop then keeps the null entry of the old one beside the new one.
  if (!slot) {
    slot = new Pop(m_pOwner);
    m_arrPop.emplace_back(slot.data());
  }
  return slot;
}

QWidget* QV_cPopManager::GetObjectA(int kind, LPARAM parameter) {
  using namespace popuprules;
  switch (kind) {
    case kUserShownMap:
    case kUser: {
      QV_cPop_001* pop = Created(m_pPop001);
      // Each pair of kinds shares one pop-up and differs only in the flag: kUserShownMap gives 1
      // and kUser gives 0.
      pop->SetShownMap(kind == kUserShownMap ? 1 : 0);
      return pop;
    }
    case kGroupByIndex:
    case kGroupByKey: {
      QV_cPop_002* pop = Created(m_pPop002);
      pop->SetShownMap(kind == kGroupByIndex ? 1 : 0);
      return pop;
    }
    case kDvrShownMap:
    case kDvr: {
      QV_cPop_003* pop = Created(m_pPop003);
      pop->SetShownMap(kind == kDvrShownMap ? 1 : 0);
      return pop;
    }
    case kCreateGroup:
      return Created(m_pPop010);
    case kCreateDvr: {
      QV_cPop_020* pop = Created(m_pPop020);
      // The group travels in lParam and is narrowed to int.
      pop->SetGroup(int(parameter));
      return pop;
    }
    default:
      return nullptr;
  }
}

void QV_cPopManager::ShowWindow(UINT kind, LPARAM parameter) {
  // Every pop-up edits something: none opens for an operator without the rights.
  if (!popuprules::MayOpen(int(kind), QV_cUserDB::GetPermision())) return;
  QWidget* pop = GetObjectA(int(kind), parameter);
  if (!pop) return;
  // The requested pop-up is hidden as well, so its init message always starts from a hidden
  // window.
  AllHideWnds();
  // From the UI thread this calls OnMessage at once. A pop-up that is not a MessageWindow casts to
  // null, and SendTo then returns 0 without a call.
  SendTo(dynamic_cast<MessageWindow*>(pop), UM_POPUP_INIT, WPARAM(parameter), 0);
}

void QV_cPopManager::AllHideWnds() {
  for (const QPointer<QWidget>& pop : m_arrPop) {
    if (pop) pop->hide();
  }
  // The account manager is not in m_arrPop because the user pop-up owns it, so it is hidden
  // through HideAll.
  if (m_pPop001) m_pPop001->HideAll();
}

void QV_cPopManager::DeleteWnds() {
  // Deleting a null pointer does nothing, so entries for pop-ups that are already freed are
  // harmless here.
  for (const QPointer<QWidget>& pop : m_arrPop) delete pop.data();
  m_arrPop.clear();
}
