#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ShareChooser.h"

// The app's view of the document tree: lists a folder (sub-folders, then the
// files whose extension is shown), lists the shown files of the whole tree
// newest first, deletes files, opens a PDF in the system viewer and hands
// files to the share chooser. Interface thread only.
//
// A file is shown when its extension, in lower case, is one of the shown
// extensions; with none given, every file is shown but "json" ones. A file
// without an extension is shown only when no extension is given. Names sort
// case-sensitively by their UTF-16 code units, so upper case comes first.
class Explorateur {
  public:
    using File = std::filesystem::path;

    // Roots for a phone (default: the save root), a desktop system (default:
    // the deployment's racine_desktop) and iOS. The platform's root is made
    // with its missing parents and listed; a root that cannot be made is
    // logged and lists empty.
    explicit Explorateur(const std::string& _racine_android = "",
                         std::optional<std::string> _racine_desktop = std::nullopt,
                         const std::string& _racine_ios = "");

    // Replaces the shown extensions, kept as given, so only lower-case ones
    // can match. Takes effect at the next listing.
    void files_types_to_display(const std::vector<std::string>& input);
    // Moves to `path` when one is given (an absolute native path, else
    // std::invalid_argument), lists the current folder and returns its
    // sub-folders, then its shown files. `filter_extension`, when given, is
    // turned to lower case in place and used instead of the shown extensions.
    // A folder that cannot be listed is logged and lists empty.
    std::vector<File> refresh(const std::string& path = "",
                              std::vector<std::string>* filter_extension = nullptr);
    // Every shown file under the root, newest creation first. Moves back to
    // the root without listing it again.
    std::vector<File> get_recents();
    // Lists the root again and returns its native path, without a trailing
    // separator.
    std::string reset();
    // Deletes each file in order, then lists the current folder again. A
    // folder, or a file that cannot be deleted, raises
    // std::filesystem::filesystem_error; the files before it stay deleted.
    void deleteFiles(const std::vector<File>& targets);
    // Hands the files to the share chooser, their paths led by the
    // application's folder and without the phone's "/sdcard" piece.
    void share(const std::vector<File>& input);
    // A PDF goes to the system viewer, any other file to the share chooser;
    // a file without an extension is left alone.
    void open_file(const File& file);

    std::string save_level;
    File current_folder;
    // The folder above the current one; none at the file system's top.
    std::optional<File> parentFile;
    std::vector<File> list_files;
    std::vector<File> list_folders;

  private:
    std::string top_level;
    std::unique_ptr<ShareChooser> _share;
    std::vector<std::string> show_only;
};
