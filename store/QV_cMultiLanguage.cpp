#include "QV_cMultiLanguage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QWidget>
#include <cstdint>
#include <string>

#include "program_folder.h"
#include "sql_database.h"

namespace {

constexpr int kEnglish = 1033;  // the language every text is written in
constexpr const char* kLanguageDb = "db/MultiLanguage.mdb";

// Windows language numbers of the locales the program is likely to meet.
struct LocaleLanguage {
  const char* locale;
  int id;
};
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"de_DE", 1031},
    {"de_AT", 3079}, {"de_CH", 2055}, {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084},
    {"fr_CH", 4108}, {"es_ES", 3082}, {"es_MX", 2058}, {"it_IT", 1040}, {"it_CH", 2064},
    {"ko_KR", 1042}, {"ja_JP", 1041}, {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076},
    {"pt_BR", 1046}, {"pt_PT", 2070}, {"ru_RU", 1049}, {"nl_NL", 1043}, {"nl_BE", 2067},
    {"pl_PL", 1045}, {"cs_CZ", 1029}, {"hu_HU", 1038}, {"sv_SE", 1053}, {"da_DK", 1030},
    {"fi_FI", 1035}, {"nb_NO", 1044}, {"el_GR", 1032}, {"tr_TR", 1055}, {"ar_SA", 1025},
    {"he_IL", 1037}, {"th_TH", 1054}, {"vi_VN", 1066}, {"id_ID", 1057}, {"uk_UA", 1058},
};

// The translatable text of a dialog item.
QString ItemText(QWidget* item) {
  if (auto* label = qobject_cast<QLabel*>(item)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(item)) return box->title();
  return {};
}

void SetItemText(QWidget* item, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(item)) label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(item)) button->setText(text);
  else if (auto* box = qobject_cast<QGroupBox*>(item)) box->setTitle(text);
}

}  // namespace

int SystemLanguageId() {
  const QString name = QLocale::system().name();
  for (const auto& entry : kLocaleLanguages) {
    if (name == QLatin1String(entry.locale)) return entry.id;
  }
  return kEnglish;
}

std::atomic<int> QV_cMultiLanguage::nLanguage{kEnglish};
std::vector<QV_SLANGUAGE_CODE> QV_cMultiLanguage::m_arrElement;
QHash<QString, qsizetype> QV_cMultiLanguage::m_index;
std::mutex QV_cMultiLanguage::cs_Load;
std::mutex QV_cMultiLanguage::cs_Reload;
std::atomic<int> QV_cMultiLanguage::bRun{0};

QV_cMultiLanguage::QV_cMultiLanguage() { bRun = 1; }

QV_cMultiLanguage::~QV_cMultiLanguage() {
  bRun = 0;
  DeleteElement();
}

int QV_cMultiLanguage::SetLanguage(int language) {
  if (!bRun) return 0;
  std::lock_guard reload(cs_Reload);
  nLanguage = language;
  ConnectDB();
  return 1;
}

int QV_cMultiLanguage::GetLanguage() { return nLanguage; }

QString QV_cMultiLanguage::GetTrans(const QString& text) {
  std::lock_guard lock(cs_Load);
  const auto found = m_index.constFind(text);
  return found == m_index.cend() ? text : m_arrElement[*found].strTrans;
}

void QV_cMultiLanguage::SubLanguage(QWidget* dialog, int id) {
  if (!dialog) return;
  const auto items = dialog->findChildren<QWidget*>();
  for (QWidget* item : items) {
    const QVariant itemId = item->property("ctrlId");
    if (itemId.isValid() && itemId.toInt() == id) {
      SetItemText(item, GetTrans(ItemText(item)));
      return;
    }
  }
}

void QV_cMultiLanguage::DeleteElement() {
  std::vector<QV_SLANGUAGE_CODE> rows;
  QHash<QString, qsizetype> index;
  {
    std::lock_guard lock(cs_Load);
    rows.swap(m_arrElement);
    index.swap(m_index);
  }
  // The old texts are freed here, outside the lock.
}

void QV_cMultiLanguage::ConnectDB() {
  // A missing or unreadable database keeps the table as it is: texts are then
  // shown as the code writes them.
  auto db = SqlDatabase::OpenExisting(program_folder::File(kLanguageDb), /*readOnly=*/true);
  if (!db) return;
  CheckLanguage(*db);
  LoadLanguage(*db);
}

void QV_cMultiLanguage::CheckLanguage(SqlDatabase& db) {
  try {
    const SqlRows rows = db.Query("SELECT Code FROM Code WHERE CAST(Code AS INTEGER) = ?",
                                  {std::int64_t{nLanguage}});
    if (rows.empty()) nLanguage = kEnglish;
  } catch (const SqlError&) {
    // No language list: try the language as it is.
  }
  try {
    // A language without its own column of texts is shown in English.
    const SqlRows column = db.Query("SELECT 1 FROM pragma_table_info('Date_091028') WHERE name = ?",
                                    {QString::number(nLanguage.load())});
    if (column.empty()) nLanguage = kEnglish;
  } catch (const SqlError&) {
  }
}

void QV_cMultiLanguage::LoadLanguage(SqlDatabase& db) {
  std::vector<QV_SLANGUAGE_CODE> rows;
  QHash<QString, qsizetype> index;
  try {
    // The column name is built from an integer only.
    // Brackets, not double quotes: SQLite would read a missing "column" as text.
    const std::string sql = "SELECT Code, [1033], [" + std::to_string(nLanguage.load()) +
                            "] FROM Date_091028";
    for (SqlRow& row : db.Query(sql)) {
      if (row.size() != 3) continue;
      if (!index.contains(row[0])) index.insert(row[0], qsizetype(rows.size()));  // first row wins
      rows.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
    }
  } catch (const SqlError&) {
    rows.clear();  // an unreadable table leaves no texts
    index.clear();
  }
  {
    std::lock_guard lock(cs_Load);
    if (!bRun) return;  // the service was switched off while loading
    rows.swap(m_arrElement);
    index.swap(m_index);
  }
  // The previous texts are freed here, outside the lock.
}
