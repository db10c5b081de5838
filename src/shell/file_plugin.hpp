// The file plugin ("plugin:fs|..."): whole-file reads and writes and folder work, confined to
// the application's folders by the permission table's file scope. Paths must be absolute.
//
//   read_file {path} -> [byte, ...]           read_text_file {path} -> "text" (UTF-8)
//   write_file {path, data: [byte, ...]}      write_text_file {path, data: "text"}     -> null
//   exists {path} -> bool                     mkdir {path, recursive?}                   -> null
//   read_dir {path} -> [{isDirectory, isFile, isSymlink, name}, ...] sorted by name
//   remove {path, recursive?} -> null         rename {oldPath, newPath}                  -> null
//   copy_file {fromPath, toPath} -> null      stat / lstat {path} -> {isDirectory, isFile,
//                                                 isSymlink, mtime (ms since 1970), size}
//
// The other granted fs commands (file handles, watching, ...) answer "<key> is not supported
// on this platform". File work runs on the runtime's blocking pool; system failures reject
// with "<system message> (os error N)", paths outside the scope with "forbidden path: <path>".
#pragma once

#include "shell/plugin.hpp"

#include <string>

namespace quartela::shell {

class FilePlugin : public Plugin {
public:
    const std::string& name() const override;
    void invoke(App& app, const std::string& command, Invocation invocation) override;
};

}  // namespace quartela::shell
