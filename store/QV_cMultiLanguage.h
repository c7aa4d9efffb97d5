#pragma once
// The translation of the user interface. Every text the program shows is
// written in English in the code and passed through GetTrans, which answers
// from the column of the operator's language in db/MultiLanguage.mdb, loaded
// once by SetLanguage. All data is static; the one object (owned by the main
// frame) only switches the service on and off. Safe to call from any thread.
#include <QHash>
#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

class QWidget;
class SqlDatabase;

// One text of the language database.
struct QV_SLANGUAGE_CODE {
  QString strCode;   // the key: the English text as the code uses it
  QString str1033;   // the English display text
  QString strTrans;  // the text in the current language
};

// The Windows language number (e.g. 1033 English (US), 1031 German) of the
// system locale; 1033 when the locale has none in our table.
int SystemLanguageId();

class QV_cMultiLanguage {
 public:
  QV_cMultiLanguage();
  ~QV_cMultiLanguage();
  QV_cMultiLanguage(const QV_cMultiLanguage&) = delete;
  QV_cMultiLanguage& operator=(const QV_cMultiLanguage&) = delete;

  // Loads the texts of a language (1033 when the database does not list it).
  // 1 when done, 0 when no QV_cMultiLanguage object exists.
  static int SetLanguage(int language);
  static int GetLanguage();
  // The current language's text for text; text itself when it has none.
  static QString GetTrans(const QString& text);
  // Translates the text of the dialog's item whose property "ctrlId" is id.
  static void SubLanguage(QWidget* dialog, int id);
  // Forgets every loaded text.
  static void DeleteElement();

 protected:
  static void ConnectDB();
  static void CheckLanguage(SqlDatabase& db);
  static void LoadLanguage(SqlDatabase& db);

 private:
  static std::atomic<int> nLanguage;
  static std::vector<QV_SLANGUAGE_CODE> m_arrElement;  // in database order
  static QHash<QString, qsizetype> m_index;            // key -> first row with that key
  static std::mutex cs_Load;                           // guards m_arrElement and m_index
  static std::mutex cs_Reload;                         // one load at a time
  static std::atomic<int> bRun;
};
