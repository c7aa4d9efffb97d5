/*
 * Runs one recording-to-AVI conversion behind a modal dialog. DoModal picks both paths,
 * StartConversion creates the AviConversion, and its worker callbacks only emit signals, which
 * queued connections deliver to OnProgress and OnFinished on the dialog's thread. Stop and
 * OnFinished join the workers, copy the full result into m_Result and set m_bFinished, so late
 * signals are ignored. The dialog ends through the close timer, a warning, an error or a cancel.
 */
#include "convert/QV_cConvert.h"

#include "convert/QV_cSaveInfo.h"
#include "convert/conversion_paths.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

namespace {

// Range the bar shows until the first progress report sets the real one.
constexpr int kInitialRange = 1000;
// Top-left corner of the percentage text; paintEvent draws it in a 20-pixel-high box reaching the
// dialog's right edge.
const QPoint kPercentAt(230, 18);

}  // namespace

QV_cConvert::QV_cConvert(QWidget* parent, convert::Options options)
    : QDialog(parent), m_Options(options), m_Progress(new QProgressBar(this)),
      m_pCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(QStringLiteral("Convert File"));
  setFixedSize(480, 100);
  m_Progress->setProperty("ctrlId", int(kProgress));
  m_Progress->setGeometry(12, 40, 456, 18);
  m_Progress->setTextVisible(false);
  m_Progress->setRange(0, kInitialRange);
  m_Progress->setValue(0);
  m_pCancel->setGeometry(394, 68, 74, 24);
  m_pCancel->setAutoDefault(false);  // Enter must not cancel a conversion
  // The button goes through the reject override, so it behaves exactly like Escape or closing the
  // window.
  connect(m_pCancel, &QPushButton::clicked, this, &QV_cConvert::reject);

  m_CloseTimer.setSingleShot(true);
  m_CloseTimer.setInterval(kCloseDelayMs);
  // Once the finished bar has been shown for kCloseDelayMs, the dialog ends with Accepted.
  connect(&m_CloseTimer, &QTimer::timeout, this, &QDialog::accept);
  // Queued so that the slots run in this dialog's event loop, where touching widgets is allowed,
  // whatever thread emitted the signal.
  connect(this, &QV_cConvert::progressed, this, &QV_cConvert::OnProgress, Qt::QueuedConnection);
  connect(this, &QV_cConvert::conversionEnded, this, &QV_cConvert::OnFinished, Qt::QueuedConnection);
}

QV_cConvert::~QV_cConvert() { m_pConversion.reset(); }

QString QV_cConvert::ChooseSource() { return convert::ChooseRecording(this); }

bool QV_cConvert::ChooseTarget(QString& source, QString& target) {
  QV_cSaveInfo info(this);
  // The dialog gets pointers to both strings, so a target it changes lands straight in the
  // caller's variable.
  info.SetPaths(&source, &target, QFileInfo(source).fileName());
  return info.exec() == QDialog::Accepted;
}

void QV_cConvert::ShowError(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

void QV_cConvert::ShowWarning(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

void QV_cConvert::ShowDone(const QString& text) { QMessageBox::information(this, windowTitle(), text); }

QString QV_cConvert::DoneText(const convert::Result& result, const QString& target) {
  return QStringLiteral("Converted %1 frames into \"%2\".").arg(result.frames).arg(target);
}

QString QV_cConvert::DamageText(const convert::Result& result, const QString& target) {
  return QStringLiteral("Converted %1 frames into \"%2\"; the recording is damaged at byte %3 and the remaining "
                        "%4 bytes were not converted.")
      .arg(result.frames)
      .arg(target)
      .arg(result.damagedAt)
      .arg(result.bytesLeft);
}

// One paragraph per entry, separated by blank lines; an empty vector joins to "".
QString QV_cConvert::UnfinishedText(const std::vector<convert::Unfinished>& unfinished) {
  QStringList texts;
  for (const convert::Unfinished& u : unfinished)
    texts << QStringLiteral("The conversion of \"%1\" into \"%2\" did not finish: the program ended while it ran. "
                            "Its unfinished file was removed; convert the recording again.")
                 .arg(QString::fromStdString(u.source.string()), QString::fromStdString(u.target.string()));
  return texts.join(QStringLiteral("\n\n"));
}

int QV_cConvert::DoModal() {
  m_strSource = ChooseSource();
  // An empty source or a cancelled target returns before any conversion or file exists.
  if (m_strSource.isEmpty()) return QDialog::Rejected;
  m_strTarget = convert::DefaultTarget(m_strSource);
  if (!ChooseTarget(m_strSource, m_strTarget)) return QDialog::Rejected;
  StartConversion(m_strSource, m_strTarget);
  const int result = exec();
  // A conversion stopped at damage has said so, with where its file is.
  if (result == QDialog::Accepted && m_Result.outcome == convert::Outcome::kDone && m_Result.bytesLeft == 0)
    ShowDone(DoneText(m_Result, m_strTarget));
  return result;
}

void QV_cConvert::StartConversion(const QString& source, const QString& target) {
  // m_pConversion is only cleared by the destructor, so a dialog runs one conversion, even after
  // that one has finished.
  if (m_pConversion) return;
  m_strSource = source;
  m_strTarget = target;
  m_Progress->setRange(0, kInitialRange);
  m_Progress->setValue(0);
  m_pConversion = std::make_unique<convert::AviConversion>(source.toStdString(), target.toStdString(), m_Options);
  // Both callbacks capture this and run on worker threads, so the dialog must not go before the
  // workers are joined.
  m_pConversion->Start([this](int position, int range) { emit progressed(position, range); },
                       [this](const convert::Result& r) {
                         // Only the outcome, error text and frame count cross threads; OnFinished
                         // reads the full result with GetResult after Join.
                         emit conversionEnded(int(r.outcome), QString::fromStdString(r.error), r.frames);
                       });
}

void QV_cConvert::reject() {
  // Cancel while the finished bar is shown: the AVI is complete, so the
  // dialog ends as it would have a moment later.
  if (m_CloseTimer.isActive()) {
    m_CloseTimer.stop();
    QDialog::accept();
    return;
  }
  Stop(/*abandon=*/false);
}

void QV_cConvert::Abandon() { Stop(/*abandon=*/true); }

void QV_cConvert::Stop(bool abandon) {
  // Skipped once finished, so Abandon or Cancel after the end only closes the dialog. Setting
  // m_bFinished here makes OnFinished ignore a conversionEnded already queued.
  if (m_pConversion && !m_bFinished) {
    if (abandon)
      m_pConversion->Abandon();
    else
      m_pConversion->Cancel();
    m_pConversion->Join();
    m_Result = m_pConversion->GetResult();
    m_bFinished = true;
  }
  m_CloseTimer.stop();
  QDialog::reject();
}

void QV_cConvert::OnProgress(int position, int range) {
  if (m_bFinished) return;
  // A range of at least 1 keeps the bar out of the 0-to-0 busy state, and clamping keeps the value
  // inside it: range 0 with position 5 becomes 1 of 1.
  m_Progress->setRange(0, std::max(range, 1));
  m_Progress->setValue(std::clamp(position, 0, std::max(range, 1)));
  update();
}

void QV_cConvert::OnFinished(int outcome, const QString& error, int frames) {
  if (m_bFinished) return;  // cancelled: the dialog has already gone
  // Join first, so GetResult is read only after the workers have stopped writing it.
  m_pConversion->Join();
  m_Result = m_pConversion->GetResult();
  m_bFinished = true;
  if (convert::Outcome(outcome) == convert::Outcome::kFailed) {
    ShowError(error);
    QDialog::reject();
    return;
  }
  // The frame count is capped at the bar's maximum: 1200 frames on a bar of 1000 shows 1000.
  m_Progress->setValue(std::min(frames, m_Progress->maximum()));
  update();
  // A damaged recording ends at once with Accepted once the warning is closed, without the close
  // timer.
  if (m_Result.bytesLeft > 0) {
    ShowWarning(DamageText(m_Result, m_strTarget));
    QDialog::accept();
    return;
  }
  // While this timer runs, reject accepts instead, since the file is already complete.
  m_CloseTimer.start();
}

QString QV_cConvert::PercentText() const {
  const int position = m_Progress->value();
  const int range = m_Progress->maximum();
  // The 64-bit product avoids overflow. The figure shown is one more than the truncated quotient,
  // capped at 100: 0 of 1000 shows 1, 250 of 1000 shows 26, and 995 of 1000 shows 100.
  const int percent = position > 0 && range > 0 ? int(std::int64_t(position) * 100 / range) : 0;
  return QString::asprintf(" % 2d %%", std::min(percent + 1, 100));
}

void QV_cConvert::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setFont(font());
  painter.setBackgroundMode(Qt::TransparentMode);
  // Drawn over the base paint; the update calls in OnProgress and OnFinished cause the repaint
  // that refreshes it.
  painter.drawText(QRect(kPercentAt, QSize(width() - kPercentAt.x(), 20)), Qt::AlignLeft | Qt::AlignTop,
                   PercentText());
}
