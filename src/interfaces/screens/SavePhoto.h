#pragma once

#include <QDate>
#include <QList>
#include <QMetaObject>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/screens/BaseScreen.h"

class Button;
class CategoryTree;
class DateSpinner;
class QCheckBox;
class QLabel;
class QLineEdit;
class Quad;

// The save screen: name, category and date of the document, the path they
// give, and the button that files the working file there once it is ready.
class SavePhoto : public BaseScreen {
    Q_OBJECT
  public:
    SavePhoto();
    void dispose() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void init_loader();
    void init_categories();
    void init_date();
    void init_file_name();
    void refresh_path();
    std::function<void()> check_file_saved();
    std::function<void(QWidget*)> move_pdf();

    void chooseCategory(const QList<int>& location);
    bool workingFileReady() const;
    // Why the target cannot be filed (it leads out of the save root, or a
    // name in it is too long), or the empty text when it can.
    std::string refusal() const;

    QDate date;
    std::string tree_path = "/";
    std::string calc_save_name;
    std::string temp_file;
    int last_frame_check = 0;

    QLabel* text_name = nullptr;
    Quad* loading = nullptr;
    Button* save_button = nullptr;
    QLineEdit* name_input = nullptr;
    CategoryTree* tree = nullptr;
    QCheckBox* date_check = nullptr;
    DateSpinner* date_spinner = nullptr;
    QMetaObject::Connection frame_connection;
};
