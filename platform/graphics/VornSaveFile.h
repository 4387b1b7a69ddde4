// Writing a whole file so that a failure never loses the one it replaces.
#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// Writes Bytes to FileName through a temporary file in the same folder, which replaces the
// old file only once all of it is written, flushed and closed. Answers the system's reason
// for a failure ("No space left on device"), or an empty text on success; after a failure
// the old file is as it was and no temporary file is left.
QString WriteWholeFile(const QString& FileName, const QByteArray& Bytes);

} // namespace vorn
