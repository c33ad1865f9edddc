#pragma once

#include <string>
#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "statiques/LanguageOption.h"

class QLabel;

// The OCR language screen: the language table with a check box each, ticked
// for the installed languages, and how many packages the choice will install
// and delete. Its download button applies the choice and goes home; its back
// button drops it. Its table is the help screen's, under the same name.
class Parameters : public BaseScreen {
    Q_OBJECT
  public:
    Parameters();

    static const std::vector<LanguageOption>& languages_options;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void change(const std::string& code, bool selected);
    void download(QWidget* target);

    // Taken once from the store: a download that starts or ends while the
    // screen is shown changes nothing here.
    std::vector<std::string> installed_languages;
    std::vector<std::string> future_languages;
    std::vector<std::string> to_dl;
    std::vector<std::string> to_delete;
    QLabel* info_zone_ins;
    QLabel* info_zone_del;
};
