// SPDX-License-Identifier: GPL-3.0-or-later
// Windows version resources: the VERSIONINFO block of a program file, its
// translation table and the strings of its first translation. The program's
// own title names the running program's file.
#include "tools/platform_version_provider.h"

#include "base/program_info.h"
#include "tools/build_version_provider.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace {

QString OwnFileName()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return QString();
        if (n < buffer.size())
            return QString::fromWCharArray(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 2);
    }
}

class WinVersionProvider final : public VersionResourceProvider {
public:
    std::optional<VersionBlock> Load(const QString& fileName) const override
    {
        const bool own = fileName.compare(QLatin1String(ApplicationTitle), Qt::CaseInsensitive) == 0;
        const QString path = own ? OwnFileName() : fileName;
        std::optional<VersionBlock> block = Read(path);
        if (!block && own)
            return BuildVersionProvider::Instance().Load(fileName);
        return block;
    }

private:
    static std::optional<VersionBlock> Read(const QString& path)
    {
        const auto* name = reinterpret_cast<LPCWSTR>(path.utf16());
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(name, &ignored);
        if (size == 0)
            return std::nullopt;
        std::vector<char> data(size);
        if (!::GetFileVersionInfoW(name, 0, size, data.data()))
            return std::nullopt;
        VersionBlock block;
        void* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
            return block;
        const auto* pair = static_cast<const WORD*>(value);
        const quint32 translation = quint32(pair[0]) | (quint32(pair[1]) << 16);
        block.translation = translation;
        const QString table = QStringLiteral("%1%2").arg(pair[0], 4, 16, QLatin1Char('0')).arg(pair[1], 4, 16, QLatin1Char('0'));
        for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                                "OriginalFilename", "ProductName", "ProductVersion", "Comments"}) {
            const QString full = QStringLiteral("\\StringFileInfo\\%1\\%2").arg(table, QLatin1String(key));
            if (::VerQueryValueW(data.data(), reinterpret_cast<LPCWSTR>(full.utf16()), &value, &length) && length > 0)
                block.strings.insert(full, QString::fromWCharArray(static_cast<const wchar_t*>(value)));
        }
        return block;
    }
};

} // namespace

const VersionResourceProvider& PlatformVersionProvider()
{
    static const WinVersionProvider provider;
    return provider;
}
