/*
 * Turns string ids and English captions into text in the current language. One language id drives
 * everything: chosenId when it is set, otherwise the system locale's, with English as the
 * fallback. The start-up texts are looked up by id in English or Japanese; the log texts are
 * looked up by id first, and the result then serves as the key into the caption table. That
 * table's columns follow the order of kLanguageIds. An unknown id gives an empty string, an
 * unknown caption comes back unchanged.
 */
#include "FrontendTexts.h"

#include <QLocale>

#include <cstring>
#include <iterator>

namespace {

struct Text {
    int id;
    const char* english;
    const char* japanese;
};

const Text kUtlTexts[] = {
    {131, "Select printer.", "プリンターを選択してください。"},
    {132, "Select  invalid printer.", "選択されたプリンターは無効です。"},
    {133, "Lack of module.", "必要なモジュールが不足しています。"},
    {134, "Unexpected error.", "予期せぬエラーが起こりました。"},
    {135, "Utility start failure.", "ユーティリティの起動に失敗しました。"},
    {136, "Couldn't boot because service stopped.", "サービスが停止しているため起動できません。"},
    {137, "Printer driver is not installed.", "プリンタードライバーがインストールされていません。"},
    {138, "Select  invalid device.", "選択されたデバイスは無効です。"},
    {139, "Select device.", "デバイスを選択してください。"},
};

// Except for the program's title, the English text must match the first text of a kCaptions row
// byte for byte; otherwise the other languages fall back to this English text. Some ids also occur
// in kUtlTexts with another meaning, so the two tables cannot be merged.
const Text kLogTexts[] = {
    {129, "1days", "1日分"},
    {130, "3days", "3日分"},
    {131, "10days", "10日分"},
    {132, "30days", "30日分"},
    {133, "90days", "90日分"},
    {134, "DNL Log Setting Utility for Windows", "DNL Log Setting Utility for Windows"},
    {135, "Invalid path is specified.", "無効なパスが指定されています。"},
};

// The languages of the log setting program's captions, in the columns' order.
constexpr unsigned kLanguageIds[] = {1033, 1041, 1031, 1036, 1040, 1043, 3082, 2070, 2052, 1045, 1049};
// Parallel to kLanguageIds: the same index must mean the same language in both, as
// frontendLanguageId finds the index here and returns the id there.
constexpr QLocale::Language kLocaleLanguages[] = {QLocale::English, QLocale::Japanese,   QLocale::German,
                                                  QLocale::French,  QLocale::Italian,    QLocale::Dutch,
                                                  QLocale::Spanish, QLocale::Portuguese, QLocale::Chinese,
                                                  QLocale::Polish,  QLocale::Russian};
// Checks the lengths and not the order; two swapped entries would still compile and give the wrong
// language.
static_assert(std::size(kLanguageIds) == std::size(kLocaleLanguages));

// The first text is the search key as well as the English caption, so it must be present and
// unique among the rows. A row with too many texts does not compile, but a row that is short
// leaves null pointers at its end.
struct Caption {
    const char* texts[std::size(kLanguageIds)];
};
// English, Japanese, German, French, Italian, Dutch, Spanish, Portuguese, Chinese, Polish, Russian.
const Caption kCaptions[] = {
    {{"1days", "1日分", "1 Tag", "1 jour", "1 giorno", "1 dag", "1 día", "1 dia", "1 天", "1 dzień",
      "1 день"}},
    {{"3days", "3日分", "3 Tage", "3 jours", "3 giorni", "3 dagen", "3 días", "3 dias", "3 天", "3 dni",
      "3 дня"}},
    {{"10days", "10日分", "10 Tage", "10 jours", "10 giorni", "10 dagen", "10 días", "10 dias", "10 天",
      "10 dni", "10 дней"}},
    {{"30days", "30日分", "30 Tage", "30 jours", "30 giorni", "30 dagen", "30 días", "30 dias", "30 天",
      "30 dni", "30 дней"}},
    {{"90days", "90日分", "90 Tage", "90 jours", "90 giorni", "90 dagen", "90 días", "90 dias", "90 天",
      "90 dni", "90 дней"}},
    {{"Invalid path is specified.", "無効なパスが指定されています。",
      "Es wurde ein ungültiger Pfad angegeben.", "Le chemin indiqué n'est pas valide.",
      "Il percorso indicato non è valido.", "Het opgegeven pad is ongeldig.",
      "La ruta indicada no es válida.", "O caminho indicado não é válido.", "指定的路径无效。",
      "Podana ścieżka jest nieprawidłowa.", "Указан недопустимый путь."}},
    {{"Log Settings", "出力内容", "Protokolleinstellungen", "Paramètres du journal",
      "Impostazioni del registro", "Logboekinstellingen", "Configuración del registro",
      "Definições do registo", "日志设置", "Ustawienia dziennika", "Параметры журнала"}},
    {{"Log Output", "ログ出力先", "Protokollausgabe", "Sortie du journal", "Uscita del registro",
      "Logboekuitvoer", "Salida del registro", "Saída do registo", "日志输出", "Wyjście dziennika",
      "Вывод журнала"}},
    {{"&Open...", "開く(&O)...", "Ö&ffnen...", "&Ouvrir...", "&Apri...", "&Openen...", "&Abrir...",
      "&Abrir...", "打开(&O)...", "&Otwórz...", "&Открыть..."}},
    {{"&Apply", "適用(&A)", "Ü&bernehmen", "&Appliquer", "A&pplica", "&Toepassen", "A&plicar", "A&plicar",
      "应用(&A)", "&Zastosuj", "&Применить"}},
    {{"&Log", "ログ出力(&L)", "&Protokoll", "&Journal", "&Registro", "&Logboek", "&Registro", "&Registo",
      "日志(&L)", "&Dziennik", "&Журнал"}},
    {{"&Error", "エラー(&E)", "&Fehler", "&Erreur", "&Errore", "&Fout", "&Errores", "&Erro", "错误(&E)",
      "&Błąd", "&Ошибка"}},
    {{"&Warning", "警告(&W)", "&Warnung", "&Avertissement", "A&vviso", "&Waarschuwing", "&Advertencia",
      "&Aviso", "警告(&W)", "&Ostrzeżenie", "&Предупреждение"}},
    {{"&Information", "情報(&I)", "&Informationen", "I&nformations", "&Informazione", "&Informatie",
      "&Información", "&Informação", "信息(&I)", "&Informacja", "&Информация"}},
    {{"&Debug", "デバッグ(&D)", "&Fehlersuche", "&Débogage", "&Diagnostica", "&Foutopsporing", "&Depuración",
      "&Depuração", "调试(&D)", "&Debugowanie", "&Отладка"}},
    {{"Enabled", "有効", "Aktiviert", "Activé", "Attivato", "Ingeschakeld", "Activado", "Ativado", "启用",
      "Włączone", "Включено"}},
    {{"Disabled", "無効", "Deaktiviert", "Désactivé", "Disattivato", "Uitgeschakeld", "Desactivado",
      "Desativado", "禁用", "Wyłączone", "Отключено"}},
};

// 0 means that nothing is chosen and the system locale is asked at each call.
unsigned chosenId = 0;

std::size_t languageColumn() {
    const unsigned id = frontendLanguageId();
    for (std::size_t i = 0; i < std::size(kLanguageIds); ++i)
        if (kLanguageIds[i] == id)
            return i;
    // Reached when setFrontendLanguageId was given an id outside the list; column 0 is English.
    return 0;
}

// N is deduced from the table, so tables of different lengths share this search. Each language but
// Japanese reads the English column.
template <std::size_t N> QString lookUp(const Text (&table)[N], int id) {
    const bool japanese = frontendLanguage() == FrontendLanguage::Japanese;
    for (const Text& t : table)
        if (t.id == id)
            return QString::fromUtf8(japanese ? t.japanese : t.english);
    return {};
}

} // namespace

unsigned frontendLanguageId() {
    if (chosenId)
        return chosenId;
    // Compares the language without the country: an Austrian locale matches German at index 2 and
    // gives 1031, and a Brazilian one gives 2070.
    const QLocale::Language language = QLocale::system().language();
    for (std::size_t i = 0; i < std::size(kLocaleLanguages); ++i)
        if (kLocaleLanguages[i] == language)
            return kLanguageIds[i];
    return 1033;
}

void setFrontendLanguageId(unsigned languageId) {
    chosenId = languageId;
}

// The array has no end mark, so callers need the count. It is constant and lasts for the whole
// run.
const unsigned* frontendLanguageIds(std::size_t& count) {
    count = std::size(kLanguageIds);
    return kLanguageIds;
}

FrontendLanguage frontendLanguage() {
    return frontendLanguageId() == 1041 ? FrontendLanguage::Japanese : FrontendLanguage::English;
}

// Writes the same chosenId as setFrontendLanguageId, so it also replaces a language such as German
// set there and changes the captions. Going back to the system's language takes
// setFrontendLanguageId(0).
void setFrontendLanguage(FrontendLanguage language) {
    chosenId = language == FrontendLanguage::Japanese ? 1041 : 1033;
}

QString utlText(int id) {
    return lookUp(kUtlTexts, id);
}

// With German, id 129 gives "1days" and the caption table turns it into "1 Tag". With Japanese the
// first look-up already gives the Japanese text, which matches no English key and passes through
// logCaption unchanged.
QString logText(int id) {
    const QString english = lookUp(kLogTexts, id);
    // The program's name stays as it is.
    return id == 134 ? english : logCaption(english.toUtf8().constData());
}

// The whole caption is compared, ampersand included: "&Log" is found, "Log" is not.
QString logCaption(const char* english) {
    const std::size_t column = languageColumn();
    for (const Caption& c : kCaptions)
        if (std::strcmp(c.texts[0], english) == 0)
            return QString::fromUtf8(c.texts[column]);
    return QString::fromUtf8(english);
}
