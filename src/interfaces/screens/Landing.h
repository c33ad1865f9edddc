#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "Main.h"
#include "interfaces/screens/BaseScreen.h"

class Button;
class QListWidget;
class QTabBar;

// The home screen, "Accueil": the saved documents in a list with two tabs
// (recent ones, newest first, or a browser over the folders), three buttons
// that view, delete or share the selected file, and the way to the OCR
// language, help and camera screens. The camera waits for the storage and
// camera permissions, which it asks for through alerts.
class Landing : public BaseScreen {
    Q_OBJECT
  public:
    Landing();

    // One row of the list: its label and the icon before it.
    struct Row {
        QString text;
        QImage thumbnail;
    };

  private:
    void checkPermissions(const std::string& source);
    void ask_storage();
    void ask_camera();
    void on_request_storage(int state);
    void on_request_camera(int state);
    void redraw_list();
    void select_list();

    Main::Handler view_file();
    Main::Handler delete_file();
    Main::Handler share();
    Main::Handler goto_camera();

    void installAlertLook() const;
    void askPermission(const std::string& source, const std::string& message_key,
                       const std::string& log_line, void (Landing::*on_request)(int));
    void showRows(const std::vector<Row>& rows);
    void selectionSettled();
    // The selected row's element, or none.
    const std::filesystem::path* selectedElement() const;

    QListWidget* liste;
    QTabBar* tabs;
    QStringList listed_tabs{"recent", "browse"};
    int tab_index = 0;
    std::vector<std::filesystem::path> listed_elements;
    std::vector<Button*> boutons_files;
    bool is_storage_allowed = false;
    bool is_camera_allowed = false;
};
