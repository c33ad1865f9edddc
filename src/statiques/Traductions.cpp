/*
 * Answers look-ups in a table that joins the screens' English and French rows with the rows of
 * Traduction. The language choice and the searches are done by Traduction's functions, applied to
 * this table and to a separate langue. What is added here is a second look-up in English when the
 * chosen language has no text.
 */
#include "statiques/Traductions.h"

#include "platform/Device.h"

namespace {

// The rows that the screens ask for hold English and French only.
TexteEntry enFr(const char* en, const char* fr) {
    return {{"en", en}, {"fr", fr}};
}

TexteTable screenRows() {
    TexteTable table = {
        {"recent", enFr("Recent", "Récents")},
        {"browse", enFr("Browse", "Parcourir")},
        {"ok", enFr("OK", "OK")},
        {"cancel", enFr("Cancel", "Annuler")},
        {"permission_camera",
         enFr("In order to take picture, the app will now request tu use the camera",
              "Afin de pouvoir prendre des photos, l'application va maintenant vous demander "
              "d'utiliser la camera")},
        {"permission_storage",
         enFr("To save the documents, the app needs to have storage permission and will now ask "
              "it to you",
              "Pour pouvoir sauvegarder les documents, l'application va maintenant vous demander "
              "la permission d'accéder au stockage Android")},
        {"include_date", enFr("Include date ?", "Inclure la date ?")},
        {"labelDocumentType", enFr("Document type", "Type de document")},
        {"labelFileName", enFr("File name", "Nom du fichier")},
        {"editCategories", enFr("Edit categories", "Editer les catégories")},
        {"selectOcrLanguages",
         enFr("Select languages for text recognition", "Sélectionnez les langues pour l'OCR")},
        {"packagesDeleted", enFr("package(s) will be deleted", "langues seront supprimées")},
        {"packagesDwonloaded", enFr("package(s) will be installed", "langues seront installées")},
        {"followTwitter", enFr("Follow us on Twitter", "Suivez nous sur Twitter")},
        {"followFacebook", enFr("Like our page", "Suivez nous sur Facebook")},
        {"sendFeedback", enFr("Send anonymous feedback", "Envoyez nous un retour anonyme")},
        {"visitGooglePlus", enFr("Visit our G+ page", "Visitez notre page G+")},
        {"helpPaypal", enFr("Help us via Paypal", "Aidez nous via Paypal")},
    };
    // insert() skips a key that is already there, so a screen row wins over an older row with the
    // same key. The older rows are copied, and their table is built at this point if nothing has
    // used it yet.
    table.insert(Traduction::textes().begin(), Traduction::textes().end());
    return table;
}

}  // namespace

const TexteTable& Traductions::textes() {
    static const TexteTable table = screenRows();
    return table;
}

const std::string& Traductions::texte(const std::string& nom) {
    langue = Traduction::chooseLangue(Device::language(), langue);
    const TexteEntry& row = Traduction::entry(textes(), nom);
    const std::string& text = Traduction::column(row, langue);
    // With langue at "de", "cancel" has no German column and gives "Cancel", while "save" comes
    // from the older rows and gives "Speichern".
    return text.empty() ? Traduction::column(row, "en") : text;
}
