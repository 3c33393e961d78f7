/*
 * Works out who a run is for and where its data lies. BuildAppProfile fills the fixed account
 * texts, derives the version label from the edition kind, looks for the data folder from the
 * working directory upwards and appends the workbook name to the result. The caption comes last
 * because it reads the language, names and label set before it. File-system queries report through
 * error codes, so a failure comes back as false with a reason while the profile still gets its
 * paths.
 */
#include "app/AppProfile.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path ToPath(const QString& text)
{
    return fs::path(QFile::encodeName(text).toStdString());
}

QString FromPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Errors that mean "nothing usable here" rather than a broken file system.
bool IsNotHereError(const std::error_code& ec)
{
    // The numbers below are errno values and mean something only in these two categories; the same
    // number in another category could stand for a different error.
    if (ec.category() != std::generic_category() && ec.category() != std::system_category())
        return false;
    switch (ec.value()) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP: return true;
    default: return false;
    }
}

QString QueryError(const fs::path& path, const std::error_code& ec)
{
    return QStringLiteral("cannot query %1: %2")
        .arg(FromPath(path), QString::fromLocal8Bit(ec.message().c_str()));
}

}  // namespace

QString EditionVersionLabel(std::int32_t editionKind)
{
    return editionKind == 0 ? QStringLiteral("V0.5") : QStringLiteral("V0.6.1");
}

bool EditionUsesClearanceDefaults(std::int32_t editionKind)
{
    return editionKind == 0;
}

QString BuildWindowCaption(const AppProfile& profile)
{
    if (profile.language == UiLanguage::Chinese)
        return QStringLiteral("Halvorsett-") + profile.editionNameZh + QStringLiteral("版 ")
               + profile.versionLabel;
    return QStringLiteral("Halvorsett ") + profile.editionCodeUpper + QStringLiteral(" ")
           + profile.versionLabel;
}

bool FindAccountDataFolder(const QString& startDir, const QString& accountCode, QString& folder,
                           QString* error)
{
    const fs::path start = ToPath(startDir);
    const fs::path account = ToPath(accountCode);
    fs::path dir = start;
    for (;;) {
        const fs::path candidate = dir / "data" / account;
        std::error_code ec;
        const fs::file_status status = fs::status(candidate, ec);
        if (ec && !IsNotHereError(ec)) {
            // Any other error, such as EIO, ends the walk at once: the folder nearest to the start
            // may be the one that failed, and going on could pick a wrong one higher up.
            folder = FromPath(start / "data" / account);
            if (error)
                *error = QueryError(candidate, ec);
            return false;
        }
        // A folder we may not list or enter is of no use to the masterdata import either.
        if (!ec && fs::is_directory(status) && ::access(candidate.c_str(), R_OK | X_OK) == 0) {
            folder = FromPath(candidate);
            return true;
        }
        // From "/a/b" the walk tries "/a/b", "/a" and "/". The root is its own parent and a single
        // relative name has an empty one, so both tests are needed to end the loop.
        const fs::path parent = dir.parent_path();
        if (parent == dir || parent.empty())
            break;
        dir = parent;
    }
    folder = FromPath(start / "data" / account);
    return true;
}

bool BuildAppProfile(AppProfile& profile, std::int32_t editionKind, UiLanguage language, QString* error)
{
    profile.editionKind = editionKind;
    profile.language = language;
    profile.accountCode = QStringLiteral("wepz");
    profile.editionNameZh = QStringLiteral("示例客户");
    profile.editionCodeUpper = QStringLiteral("WEPZ");
    profile.versionLabel = EditionVersionLabel(editionKind);

    bool ok = true;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("cannot read the current directory: %1")
                         .arg(QString::fromLocal8Bit(ec.message().c_str()));
        ok = false;
        // With no working directory to search from, a relative path stands in, so the masterdata
        // path below can still be formed.
        profile.dataFolder = QStringLiteral("data/") + profile.accountCode;
    } else {
        ok = FindAccountDataFolder(FromPath(cwd), profile.accountCode, profile.dataFolder, error);
    }
    profile.masterdataPath = FromPath(ToPath(profile.dataFolder) / "masterdata.xlsx");
    profile.windowCaption = BuildWindowCaption(profile);
    return ok;
}
