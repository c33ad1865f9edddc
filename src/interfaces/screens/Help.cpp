#include "interfaces/screens/Help.h"

#include <QLabel>
#include <QUrl>

#include "Main.h"
#include "interfaces/widgets/Button.h"
#include "platform/SystemViewer.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"

const std::vector<Help::LinkRow>& Help::rows() {
    using MDI = MaterialDesignIcons;
    static const std::vector<LinkRow> table = {
        {10, MDI::paypal, "helpPaypal", &DeploymentSettings::help_paypal_url},
        {25, MDI::twitter, "followTwitter", &DeploymentSettings::help_twitter_url},
        {40, MDI::facebook, "followFacebook", &DeploymentSettings::help_facebook_url},
        {55, MDI::file, "sendFeedback", &DeploymentSettings::help_feedback_url},
        {70, MDI::google_plus, "visitGooglePlus", &DeploymentSettings::help_google_plus_url},
    };
    return table;
}

Help::Help() {
    const DeploymentSettings settings = Deployment::current();
    for (const LinkRow& row : rows()) {
        // Tolerant parsing keeps the "%3A" that the share links carry as it is
        // and encodes only what a URL cannot hold, such as the post's spaces.
        const QUrl address(QString::fromStdString(settings.*row.address), QUrl::TolerantMode);
        add(Main::button_action(
            row.glyph.texture(), [address](QWidget*) { SystemViewer::openUrl(address); }, 12, 10,
            row.height));
        QLabel* text = add(Main::label(QString::fromStdString(Traductions::texte(row.text_key)),
                                       0.6, 20, row.height - 6.5, 80, 12));
        text->setTextFormat(Qt::PlainText);
        // The text is no link: touches on it do nothing.
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->setWordWrap(true);
    }
    add(Main::button_nav(MaterialDesignIcons::keyboard_return.texture(), "Accueil", 15, 20, 88));
}
