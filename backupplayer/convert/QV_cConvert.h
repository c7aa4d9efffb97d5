#pragma once
// "Convert File": asks for a .264 recording and the AVI to make of it, then
// converts it with a progress bar and a Cancel button. The dialog closes by
// itself one second after the file is written, and a message box says where
// the file is. A failure is shown in a message box naming the file and the
// reason, and closes the dialog. A recording damaged before its end is
// converted up to the damage; a warning says where the file is and how much
// was left out, and the dialog closes once it is read.
//
// Cancel (button, Escape, closing the window) stops both conversion workers
// and waits for them: the AVI is completed with the frames written so far,
// and no worker outlives the dialog. The program's close abandons the
// conversion instead (Abandon, or the dialog going while it converts): its
// unfinished file is removed and the next start tells the operator
// (UnfinishedText). The workers report progress and their end by queued
// signals; they never wait for this thread.
#include "convert/avi_conversion.h"
#include "convert/unfinished_conversions.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

class QProgressBar;
class QPushButton;

class QV_cConvert : public QDialog {
  Q_OBJECT

 public:
  enum Control { kProgress = 1000 };
  static constexpr int kCloseDelayMs = 1000;  // the finished bar stays this long

  explicit QV_cConvert(QWidget* parent = nullptr, convert::Options options = {});
  ~QV_cConvert() override;

  // Asks for the source and the target, converts and runs modally:
  // Accepted once the AVI is written, Rejected when cancelled or failed.
  int DoModal();
  // Starts converting without asking (once); the caller shows the dialog.
  void StartConversion(const QString& source, const QString& target);

  bool IsConverting() const { return m_pConversion && !m_bFinished; }
  // The conversion's result, once it has ended.
  const convert::Result& GetResult() const { return m_Result; }
  const QString& GetSource() const { return m_strSource; }
  const QString& GetTarget() const { return m_strTarget; }
  QProgressBar* GetProgress() const { return m_Progress; }
  // The percentage as painted (" % 2d %%").
  QString PercentText() const;
  // What the operator is told of a conversion that was done, and of one
  // that stopped at damage.
  static QString DoneText(const convert::Result& result, const QString& target);
  static QString DamageText(const convert::Result& result, const QString& target);
  // What the operator is told of conversions an earlier run did not finish;
  // "" for none.
  static QString UnfinishedText(const std::vector<convert::Unfinished>& unfinished);

  // The program closes: the conversion under way stops and leaves nothing
  // (its unfinished file removed, its note kept for the next start); the
  // dialog closes with Rejected.
  void Abandon();

 signals:
  // Emitted on the write worker; delivered queued.
  void progressed(int position, int range);
  void conversionEnded(int outcome, QString error, int frames);

 public slots:
  // Cancel: stops and joins the workers, then closes with Rejected. Once the
  // AVI is written (the finished bar is shown) it closes with Accepted.
  void reject() override;

 protected:
  // The open-file dialog for the source; empty when cancelled.
  virtual QString ChooseSource();
  // "Info" with both paths; false when cancelled. May change target.
  virtual bool ChooseTarget(QString& source, QString& target);
  // Message box for a failed conversion.
  virtual void ShowError(const QString& text);
  // Message box for a conversion that stopped at damage.
  virtual void ShowWarning(const QString& text);
  // Message box for a conversion that was done.
  virtual void ShowDone(const QString& text);

  void paintEvent(QPaintEvent* event) override;

 private:
  void OnProgress(int position, int range);
  void OnFinished(int outcome, const QString& error, int frames);
  // Cancels or abandons the conversion under way, joins its workers and
  // closes with Rejected.
  void Stop(bool abandon);

  convert::Options m_Options;
  QString m_strSource;
  QString m_strTarget;
  QProgressBar* m_Progress;
  QPushButton* m_pCancel;
  QTimer m_CloseTimer;
  bool m_bFinished = false;
  convert::Result m_Result;
  std::unique_ptr<convert::AviConversion> m_pConversion;  // last: joined first
};
