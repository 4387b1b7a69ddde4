#include "platform/graphics/VornSaveFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace vorn {

namespace {

// The file's own reason, taken right after the step that failed: a later step (the close in
// a commit) can clear it to "Unknown error".
QString Reason(const QSaveFile& File, int Error)
{
    QString Text = File.errorString();
    if ((Text.isEmpty() || Text == QLatin1String("Unknown error")) && Error != 0)
        Text = QString::fromLocal8Bit(std::strerror(Error));
    if (Text.isEmpty() || Text == QLatin1String("Unknown error"))
        Text = QStringLiteral("the file could not be written");
    return Text;
}

} // namespace

QString WriteWholeFile(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile File(FileName);
    errno = 0;
    if (!File.open(QIODevice::WriteOnly))
        return Reason(File, errno);
    errno = 0;
    if (File.write(Bytes) != Bytes.size() || !File.flush())
        return Reason(File, errno); // the temporary file goes with File
    errno = 0;
    if (!File.commit())
        return Reason(File, errno);
    return {};
}

} // namespace vorn
