/*
 * Keeps a table of interface texts, keyed by name and then by language code, and answers look-ups
 * in it. A call to texte() first settles the language by passing the device's code through
 * chooseLangue(), then finds the row with entry() and the text with column(). The choice is kept
 * in the static langue between calls, so an unsupported device code leaves the last one in force.
 * The table is built on first use and then kept, which is why references into it can be handed
 * out. The look-up helpers take the table or row as a parameter, so they can search another table
 * as well.
 */
#include "statiques/Traduction.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Device.h"

namespace {

// A row with a text in every column, given in the columns' order.
TexteEntry everyColumn(const char* en, const char* fr, const char* de, const char* es,
                       const char* zhCN, const char* pt, const char* ru) {
    // All the parameters have the same type, so two texts swapped in a call still compile and end
    // up under the wrong language. The order to follow is en, fr, de, es, zh-CN, pt, ru, which
    // differs from the order of supported(). There is no zh-TW column, since chooseLangue() turns
    // that code into zh-CN before texte() looks anything up.
    return {{"en", en},      {"fr", fr}, {"de", de}, {"es", es},
            {"zh-CN", zhCN}, {"pt", pt}, {"ru", ru}};
}

// Keys have to be unique: the map keeps a single row for a repeated key and gives no warning.
// Adjacent string literals are joined with nothing between them, so a piece of a long text must
// carry the space at its break wherever the language needs one.
TexteTable olderRows() {
    return {
        {"", everyColumn("", "", "", "", "", "", "")},
        {"rateApp", everyColumn("Do you like Orlavine? A rating helps us a lot.",
                                "Vous aimez Orlavine ? Une note nous aide beaucoup.",
                                "Gefällt Ihnen Orlavine? Eine Bewertung hilft uns sehr.",
                                "¿Te gusta Orlavine? Una valoración nos ayuda mucho.",
                                "喜欢 Orlavine 吗？给个评分对我们帮助很大。",
                                "Gosta do Orlavine? Uma avaliação ajuda-nos muito.",
                                "Вам нравится Orlavine? Оценка нам очень поможет.")},
        {"rateNow", everyColumn("Rate now", "Noter maintenant", "Jetzt bewerten", "Valorar ahora",
                                "立即评分", "Avaliar agora", "Оценить сейчас")},
        {"rateLater", everyColumn("Later", "Plus tard", "Später", "Más tarde", "以后再说",
                                  "Mais tarde", "Позже")},
        {"rateNever", everyColumn("No, thanks", "Non, merci", "Nein, danke", "No, gracias",
                                  "不用了，谢谢", "Não, obrigado", "Нет, спасибо")},
        {"save", everyColumn("Save", "Enregistrer", "Speichern", "Guardar", "保存", "Guardar",
                             "Сохранить")},
        {"delete",
         everyColumn("Delete", "Supprimer", "Löschen", "Eliminar", "删除", "Eliminar", "Удалить")},
        {"share", everyColumn("Share", "Partager", "Teilen", "Compartir", "分享", "Partilhar",
                              "Поделиться")},
        {"open", everyColumn("Open", "Ouvrir", "Öffnen", "Abrir", "打开", "Abrir", "Открыть")},
        {"back", everyColumn("Back", "Retour", "Zurück", "Atrás", "返回", "Voltar", "Назад")},
        {"next",
         everyColumn("Next", "Suivant", "Weiter", "Siguiente", "下一步", "Seguinte", "Далее")},
        {"close",
         everyColumn("Close", "Fermer", "Schließen", "Cerrar", "关闭", "Fechar", "Закрыть")},
        {"yes", everyColumn("Yes", "Oui", "Ja", "Sí", "是", "Sim", "Да")},
        {"no", everyColumn("No", "Non", "Nein", "No", "否", "Não", "Нет")},
        {"labelName", everyColumn("Name", "Nom", "Name", "Nombre", "姓名", "Nome", "Имя")},
        {"labelEmail", everyColumn("E-mail", "E-mail", "E-Mail", "Correo electrónico", "电子邮件",
                                   "E-mail", "Электронная почта")},
        {"labelMessage", everyColumn("Message", "Message", "Nachricht", "Mensaje", "留言",
                                     "Mensagem", "Сообщение")},
        {"labelCategory", everyColumn("Category", "Catégorie", "Kategorie", "Categoría", "类别",
                                      "Categoria", "Категория")},
        {"labelDate", everyColumn("Date", "Date", "Datum", "Fecha", "日期", "Data", "Дата")},
        {"support",
         everyColumn("Need help? Send us a message from the help screen.",
                     "Besoin d'aide ? Envoyez-nous un message depuis l'écran d'aide.",
                     "Brauchen Sie Hilfe? Schreiben Sie uns über die Hilfeseite.",
                     "¿Necesitas ayuda? Envíanos un mensaje desde la pantalla de ayuda.",
                     "需要帮助？请在帮助页面给我们留言。",
                     "Precisa de ajuda? Envie-nos uma mensagem a partir do ecrã de ajuda.",
                     "Нужна помощь? Напишите нам с экрана справки.")},
        {"usageNotice",
         everyColumn(
             "Lay the page flat in good light and hold the phone above it. Wait until the "
             "outline of the page appears, then take the picture. You can move each corner "
             "before the page is straightened. Documents are saved as PDF files in the "
             "category folders of your choice and never leave your phone unless you share "
             "them.",
             "Posez la page à plat sous une bonne lumière et tenez le téléphone au-dessus. "
             "Attendez que le contour de la page apparaisse, puis prenez la photo. Vous pouvez "
             "déplacer chaque coin avant le redressement de la page. Les documents sont "
             "enregistrés en PDF dans les dossiers de catégories de votre choix et ne quittent "
             "jamais votre téléphone, sauf si vous les partagez.",
             "Legen Sie die Seite flach in gutes Licht und halten Sie das Telefon darüber. "
             "Warten Sie, bis der Umriss der Seite erscheint, und machen Sie dann das Foto. Vor "
             "dem Begradigen können Sie jede Ecke verschieben. Die Dokumente werden als "
             "PDF-Dateien in den Kategorieordnern Ihrer Wahl gespeichert und verlassen Ihr "
             "Telefon nur, wenn Sie sie teilen.",
             "Coloca la página plana con buena luz y sostén el teléfono encima. Espera a que "
             "aparezca el contorno de la página y toma la foto. Puedes mover cada esquina antes "
             "de enderezar la página. Los documentos se guardan como archivos PDF en las "
             "carpetas de categoría que elijas y nunca salen de tu teléfono, salvo que los "
             "compartas.",
             "请将页面平放在光线充足的地方，并将手机放在其上方。等待页面轮廓出现后再拍照。"
             "在校正页面之前，您可以移动每个角点。文档以 PDF "
             "文件保存在您选择的类别文件夹中，除非您分享，否则不会离开您的手机。",
             "Coloque a página plana com boa luz e segure o telemóvel por cima. Espere até "
             "aparecer o contorno da página e tire a fotografia. Pode mover cada canto antes de "
             "a página ser endireitada. Os documentos são guardados como ficheiros PDF nas "
             "pastas de categoria que escolher e nunca saem do seu telemóvel, a menos que os "
             "partilhe.",
             "Положите страницу ровно при хорошем освещении и держите телефон над ней. "
             "Дождитесь появления контура страницы и сделайте снимок. Перед выравниванием "
             "страницы можно передвинуть каждый угол. Документы сохраняются в виде файлов PDF "
             "в выбранных вами папках категорий и не покидают телефон, если вы ими не "
             "поделитесь.")},
    };
}

}  // namespace

const TexteTable& Traduction::textes() {
    // Built by the first call, and just once even if several threads arrive together. Later calls
    // return the same object, so references to its rows and texts stay valid until static objects
    // are destroyed at exit.
    static const TexteTable table = olderRows();
    return table;
}

const std::vector<std::string>& Traduction::supported() {
    // zh-TW is listed although no row has such a column: without it, chooseLangue() would take a
    // device in zh-TW for an unsupported one and keep the previous language. A code added here
    // needs a column in the rows too, or texte() answers with an empty text once the device
    // reports it.
    static const std::vector<std::string> codes = {"en", "fr",    "de",    "ru",
                                                   "es", "zh-CN", "zh-TW", "pt"};
    return codes;
}

// Whole codes are compared, so "fr" matches but "fr-FR" does not. With `current` at "en", the
// device code "ru" gives "ru", "zh-TW" gives "zh-CN" and "it" gives "en". Nothing is stored here:
// the caller assigns the result to its own langue, which lets two tables keep separate choices.
std::string Traduction::chooseLangue(const std::string& device, const std::string& current) {
    const auto& codes = supported();
    if (std::find(codes.begin(), codes.end(), device) == codes.end()) return current;
    return device == "zh-TW" ? "zh-CN" : device;
}

// The result refers to the row inside the table passed in, so that table must outlive it; a
// temporary table would leave the reference dangling.
const TexteEntry& Traduction::entry(const TexteTable& table, const std::string& nom) {
    auto found = table.find(nom);
    if (found == table.end()) throw std::out_of_range("no text under the key \"" + nom + "\"");
    return found->second;
}

const std::string& Traduction::column(const TexteEntry& row, const std::string& code) {
    // Static because the function returns a reference: an ordinary local string would be gone
    // before the caller could read it.
    static const std::string none;
    auto found = row.find(code);
    // A missing column becomes the same empty text as a column that holds one, so a caller only
    // has to test empty(). A row with just en and fr, asked for "de", gives `none`.
    return found == row.end() ? none : found->second;
}

const std::string& Traduction::texte(const std::string& nom) {
    // Done on every call, so a change of device language shows at the next look-up. The assignment
    // comes before entry(), so the new language is kept even when the key is unknown and entry()
    // throws.
    langue = chooseLangue(Device::language(), langue);
    // The reference points into the static table or to the empty string in column(), and both
    // outlast the call. A text already obtained does not follow a later change of language; it has
    // to be asked for again.
    return column(entry(textes(), nom), langue);
}
