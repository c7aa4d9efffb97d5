#pragma once
// The configuration pop-ups of the program: each is created on first use,
// then only hidden and shown again, one at a time, and deleted with the
// manager. The main window calls ShowWindow for UM_SHOW_POPUP and the User
// account button, and AllHideWnds when the selection or the address book
// changes. Logging out hides every pop-up by itself.
#include <QPointer>
#include <memory>
#include <vector>

#include "qv_types.h"

class QWidget;
class QV_cPop_001;
class QV_cPop_002;
class QV_cPop_003;
class QV_cPop_010;
class QV_cPop_020;

class QV_cPopManager {
 public:
  // owner: the main window, on whose client area the pop-ups are centred and
  // above which they stay; null centres them on the screen.
  explicit QV_cPopManager(QWidget* owner = nullptr);
  ~QV_cPopManager();
  QV_cPopManager(const QV_cPopManager&) = delete;
  QV_cPopManager& operator=(const QV_cPopManager&) = delete;

  // Shows the pop-up of kind with its parameter (UM_SHOW_POPUP's wParam and
  // lParam), hiding any other. Ignored for an unknown kind and for a kind
  // the logged-on operator may not use.
  void ShowWindow(UINT kind, LPARAM parameter);
  // Hides every created pop-up, the account manager included.
  void AllHideWnds();

 protected:
  // The pop-up of kind, created on first use and given the kind's shown-map
  // flag or group; null for an unknown kind.
  QWidget* GetObjectA(int kind, LPARAM parameter);
  void DeleteWnds();

  QPointer<QV_cPop_001> m_pPop001;
  QPointer<QV_cPop_002> m_pPop002;
  QPointer<QV_cPop_003> m_pPop003;
  QPointer<QV_cPop_010> m_pPop010;
  QPointer<QV_cPop_020> m_pPop020;
  std::vector<QPointer<QWidget>> m_arrPop;  // in creation order

 private:
  template <typename Pop>
  Pop* Created(QPointer<Pop>& slot);

  QPointer<QWidget> m_pOwner;
  struct LogOffWatcher;
  std::unique_ptr<LogOffWatcher> m_pWatcher;
};
