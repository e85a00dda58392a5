// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/equipment_emulator.h"

#include "sim/emulator_engine.h"

#include "base/whole_file.h"
#include "profile/detected_model_source.h"
#include "profile/pro_file.h"
#include "profile/pro_line.h"
#include "profile/tprofile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsUpperHexText(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool SetError(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Applies every memory write of a profile's lines to an image. False with
// the 1-based line number of a data line the equipment would reject.
bool ApplyProLines(const QList<QByteArray>& lines, QByteArray* image, int* badLine, QByteArray* badWord)
{
    // The lines are split as the program splits them to send them.
    for (int n = 0; n < lines.size(); ++n) {
        const ProLine words = ProLine::Split(lines.at(n));
        if (words.kind == ProLine::Kind::Incomplete)
            break; // "send" without a command ends the script, as it ends a load
        if (words.kind != ProLine::Kind::Data)
            continue;
        if (!EquipmentEmulator::ApplyWriteCommand(words.word, image)) {
            *badLine = n + 1;
            *badWord = words.word;
            return false;
        }
    }
    return true;
}

class ModelSource final : public DetectedModelSource {
public:
    explicit ModelSource(int code) : m_code(code) {}
    int GetDetectedModel() const override { return m_code; }

private:
    int m_code;
};

} // namespace

QByteArray EquipmentEmulator::DefaultMemory(const QByteArray& modelName)
{
    const ModelSource model(modelName == "KESTRALIN+" ? ModelKestralinPlus
                            : modelName == "KESTRALIN" ? ModelKestralin
                                                       : ModelUnknown);
    FileLines lines;
    TProfile profile(&lines, &model);
    profile.SetDefaults();
    profile.SetModelMessage();
    lines.append(profile.EncodeConfigLine());
    for (int k = 0; k < PointCount; ++k)
        lines.append(profile.EncodePointLine(k));
    for (int i = 0; i < MessageCount; ++i)
        lines.append(profile.EncodeMessageLine(i));
    QByteArray image(EmulatorMemorySize, char(0xFF));
    int badLine = 0;
    QByteArray badWord;
    ApplyProLines(lines, &image, &badLine, &badWord);
    return image;
}

EquipmentEmulator::EquipmentEmulator(const EmulatorOptions& options)
    : m_engine(std::make_unique<EmulatorEngine>(options))
{
}

EquipmentEmulator::~EquipmentEmulator()
{
    m_engine->Stop();
}

bool EquipmentEmulator::Start(QString* error)
{
    return m_engine->Start(error);
}

void EquipmentEmulator::Stop()
{
    m_engine->Stop();
}

bool EquipmentEmulator::IsRunning() const
{
    return m_engine->IsRunning();
}

QString EquipmentEmulator::DevicePath() const
{
    return m_engine->DevicePath();
}

void EquipmentEmulator::ClosePeer()
{
    m_engine->Stop();
}

QByteArray EquipmentEmulator::Memory() const
{
    return m_engine->Memory();
}

void EquipmentEmulator::SetMemory(const QByteArray& memory)
{
    m_engine->SetMemory(memory);
}

QList<QByteArray> EquipmentEmulator::Commands() const
{
    return m_engine->Commands();
}

void EquipmentEmulator::ClearCommands()
{
    m_engine->ClearCommands();
}

bool EquipmentEmulator::WaitForCommands(int count, int timeoutMs) const
{
    return m_engine->WaitForCommands(count, timeoutMs);
}

void EquipmentEmulator::SetFaults(const EmulatorFaults& faults)
{
    m_engine->SetFaults(faults);
}

EmulatorFaults EquipmentEmulator::Faults() const
{
    return m_engine->Faults();
}

EmulatorOptions EquipmentEmulator::Options() const
{
    return m_engine->Options();
}

bool EquipmentEmulator::ApplyWriteCommand(const QByteArray& command, QByteArray* memory)
{
    if (!command.startsWith("*E2P") || memory->size() != EmulatorMemorySize)
        return false;
    const QByteArray args = command.mid(4);
    if (args.size() < 6 || args.size() % 2 != 0 || !IsUpperHexText(args))
        return false;
    const int address = args.left(4).toInt(nullptr, 16);
    const QByteArray data = QByteArray::fromHex(args.mid(4));
    if (address + data.size() > EmulatorMemorySize)
        return false;
    memory->replace(address, data.size(), data);
    return true;
}

bool EquipmentEmulator::LoadProFile(const QString& path, QByteArray* memory, QString* error)
{
    // Read as the program reads a profile: the same line ends and limits.
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok)
        return SetError(error, read.error);
    QByteArray image(EmulatorMemorySize, char(0xFF));
    int badLine = 0;
    QByteArray badWord;
    if (!ApplyProLines(lines, &image, &badLine, &badWord))
        return SetError(error, QStringLiteral("%1:%2: not a memory write the equipment takes: %3")
                                   .arg(path)
                                   .arg(badLine)
                                   .arg(QString::fromLatin1(badWord.left(40))));
    *memory = image;
    return true;
}

bool EquipmentEmulator::LoadMemoryDump(const QString& path, QByteArray* memory, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("%1: cannot read the memory dump: %2").arg(path, file.errorString()));
    if (file.size() > EmulatorMemorySize)
        return SetError(error, QStringLiteral("%1: not a memory dump: larger than %2 bytes")
                                   .arg(path)
                                   .arg(EmulatorMemorySize));
    QByteArray image = file.readAll();
    image.append(QByteArray(EmulatorMemorySize - image.size(), char(0xFF)));
    *memory = image;
    return true;
}

namespace {

// A file is replaced only once the whole text is written; a device or a pipe
// (/dev/stdout, a FIFO a test reads) is written into directly, since renaming
// a new file over it would replace the device itself.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(path);
        if (device.open(QIODevice::WriteOnly) && device.write(bytes) == bytes.size())
            return true;
        *reason = device.errorString();
        return false;
    }
    if (const std::optional<QString> problem = WriteWholeFile(path, bytes)) {
        *reason = *problem;
        return false;
    }
    return true;
}

} // namespace

bool EquipmentEmulator::DumpMemory(const QString& path, QString* error) const
{
    QString reason;
    if (!WriteWhole(path, Memory(), &reason))
        return SetError(error, QStringLiteral("%1: cannot write the memory dump: %2").arg(path, reason));
    return true;
}

bool EquipmentEmulator::DumpCommands(const QString& path, QString* error) const
{
    QByteArray text;
    for (const QByteArray& command : Commands())
        text += command + '\n';
    QString reason;
    if (!WriteWhole(path, text, &reason))
        return SetError(error, QStringLiteral("%1: cannot write the command log: %2").arg(path, reason));
    return true;
}
