#pragma once

#include <string>
#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "platform/Deployment.h"
#include "statiques/LanguageOption.h"

class Icone;

// The help screen: five outside links, each an icon that opens its address in
// the system browser, with its text beside it. It also holds the app's table
// of OCR languages, which the settings store reads at start-up and the OCR
// language screen lists.
class Help : public BaseScreen {
    Q_OBJECT
  public:
    Help();

    static const std::vector<LanguageOption> languages_options;

    // One link row: its glyph, the key of its text and the deployment
    // setting that holds its address.
    struct LinkRow {
        double height;  // percent of the usable height
        const Icone& glyph;
        const char* text_key;
        std::string DeploymentSettings::*address;
    };
    static const std::vector<LinkRow>& rows();
};
