#pragma once
// The files of our report layer: the shipped templates (resources of this
// library, a user's copy in the report folder wins) and the numbered files
// a batch prints to.

#include <QString>

namespace manudesk {

// Makes the shipped templates of this library available (idempotent).
void init_printing_resources();
// A shipped template by file name: the user's copy in data_dir()/report
// wins over the built-in one.
QString report_template_path(const QString &file_name);
// The folder for report files of our own making (created on demand).
QString report_folder();
// "dir/name.pdf" with n: "dir/name-n.pdf".
QString numbered_file_name(const QString &path, int n);
// The first n past every "name-n" file already beside `path`, so a batch
// never overwrites the numbered files of an earlier one.
int first_free_file_number(const QString &path);

} // namespace manudesk
