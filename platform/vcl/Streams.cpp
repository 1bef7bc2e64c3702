/*
 * Implements the memory stream and both sides of the binary form format. TWriter walks an object's
 * DefineProperties and writes each stored property as its prefixed name followed by a tagged
 * value. Nested objects are flattened under "Name." prefixes, and a null tag closes the list.
 * TReader reads one name at a time and calls DefineProperties again for each, so the Define call
 * whose full name matches claims it through FHandled. Both sides save and restore FPrefix and
 * FAncestor around nesting, so the calls can recurse.
 */
#include "vcl/Streams.h"

#include <algorithm>
#include <cstring>

namespace vcl {

// ---- TStream, TMemoryStream ---------------------------------------------------

void TStream::ReadBuffer(void* Buffer, int Count) {
    // A zero count succeeds without calling Read, while a negative count fails rather than
    // reaching Read.
    if (Count != 0 && (Count < 0 || Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
    if (Count != 0 && (Count < 0 || Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int TMemoryStream::Read(void* Buffer, int Count) {
    // The position may lie beyond Size after SetPosition, and reading there yields 0 bytes.
    if (Count <= 0 || FPosition >= Size()) return 0;
    // The read is clamped to what remains: with size 10, position 7 and Count 5, n is 3.
    const int n = static_cast<int>(std::min<int64_t>(Count, Size() - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
    if (Count <= 0) return 0;
    // Writing past the end grows the buffer, and resize zero-fills any gap: with size 4, position
    // 6 and Count 2, the size becomes 8 and bytes 4 and 5 are 0.
    const auto end = static_cast<size_t>(FPosition) + static_cast<size_t>(Count);
    if (end > FData.size()) FData.resize(end);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

// Negative positions clamp to 0, and positions past the end are allowed.
void TMemoryStream::SetPosition(int64_t Value) { FPosition = std::max<int64_t>(0, Value); }

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

// ---- TWriter ---------------------------------------------------------------------

void TWriter::WriteObject(TPersistent* Instance, TPersistent* AAncestor) {
    // The ancestor is swapped in only while DefineProperties runs, so a nested call leaves the
    // caller's ancestor in place.
    TPersistent* saved = FAncestor;
    FAncestor = AAncestor;
    Instance->DefineProperties(this);
    FAncestor = saved;
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    // A skipped property writes nothing at all, not even its name.
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteValue(TValueType::vaBinary);
    // The bytes go to a separate stream first because their length must precede them: name,
    // vaBinary, 4-byte length, bytes.
    TMemoryStream block;
    WriteData(&block);
    const int32_t size = static_cast<int32_t>(block.Size());
    // The length is stored as a raw int32 in host byte order, and the reader expects the same.
    FStream->WriteBuffer(&size, 4);
    FStream->WriteBuffer(block.Memory().data(), size);
}

void TWriter::DefineObject(const std::string& Name, TPersistent* Object, TPersistent* AncestorObject, bool Stored) {
    if (!Stored || !Object) return;
    const std::string prefix = FPrefix;
    TPersistent* ancestor = FAncestor;
    // Nested names build up, for example "Font." then "Font.Color", and deeper objects give
    // "A.B.".
    FPrefix += Name + ".";
    FAncestor = AncestorObject;
    Object->DefineProperties(this);
    FPrefix = prefix;
    FAncestor = ancestor;
}

void TWriter::WriteValue(TValueType Value) {
    const auto byte = static_cast<uint8_t>(Value);
    FStream->WriteBuffer(&byte, 1);
}

void TWriter::WriteShortString(const std::string& Value) {
    // Text longer than 255 bytes is cut to its first 255, since one byte holds the length.
    const auto length = static_cast<uint8_t>(std::min<size_t>(Value.size(), 255));
    FStream->WriteBuffer(&length, 1);
    FStream->WriteBuffer(Value.data(), length);
}

void TWriter::WritePropName(const std::string& Name) { WriteShortString(FPrefix + Name); }

void TWriter::WriteInteger(int32_t Value) {
    // The smallest tag that fits is chosen: -100 becomes vaInt8 plus 1 byte, 200 becomes vaInt16
    // plus 2 bytes, and 70000 becomes vaInt32 plus 4 bytes.
    if (Value >= -128 && Value <= 127) {
        WriteValue(TValueType::vaInt8);
        const auto v = static_cast<int8_t>(Value);
        FStream->WriteBuffer(&v, 1);
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(TValueType::vaInt16);
        const auto v = static_cast<int16_t>(Value);
        FStream->WriteBuffer(&v, 2);
    } else {
        WriteValue(TValueType::vaInt32);
        FStream->WriteBuffer(&Value, 4);
    }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteString(const std::string& Value) {
    // A 255-byte string stays a vaString with a 1-byte length, while 256 bytes switch to vaLString
    // with a 4-byte length.
    if (Value.size() <= 255) {
        WriteValue(TValueType::vaString);
        WriteShortString(Value);
        return;
    }
    WriteValue(TValueType::vaLString);
    const auto length = static_cast<int32_t>(Value.size());
    FStream->WriteBuffer(&length, 4);
    FStream->WriteBuffer(Value.data(), length);
}

void TWriter::WriteIdent(const std::string& Value) {
    WriteValue(TValueType::vaIdent);
    WriteShortString(Value);
}

void TWriter::WriteSet(const std::vector<std::string>& Members) {
    WriteValue(TValueType::vaSet);
    for (const std::string& m : Members) WriteShortString(m);
    // An empty short string ends the member list, and ReadSet stops at it.
    WriteShortString("");
}

// ---- TReader ---------------------------------------------------------------------

void TReader::ReadObject(TPersistent* Instance) {
    // Each pass consumes one stored name and offers it to every Define call of the instance. The
    // null tag ends the loop.
    while (!EndOfList()) {
        FPropName = ReadShortString();
        FHandled = false;
        // Stored names carry their full path, so matching restarts from the top-level object for
        // every property.
        FPrefix.clear();
        Instance->DefineProperties(this);
        if (!FHandled) throw EReadError("Property " + FPropName + " does not exist");
    }
    ReadListEnd();
}

void TReader::DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc, bool) {
    // The first matching Define call wins, and any later one with the same name is ignored.
    if (FHandled || !ReadData || FPrefix + Name != FPropName) return;
    FHandled = true;
    ReadData(this);
}

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
    if (FHandled || !ReadData || FPrefix + Name != FPropName) return;
    FHandled = true;
    CheckValue(TValueType::vaBinary);
    int32_t size = 0;
    FStream->ReadBuffer(&size, 4);
    // A damaged length larger than what follows is not allocated.
    if (size < 0 || size > FStream->Size() - FStream->Position()) throw EReadError("Stream read error");
    // The bytes are copied into a memory stream rewound to 0, so ReadData reads the block from its
    // start and cannot run past it.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    FStream->ReadBuffer(bytes.data(), size);
    TMemoryStream block;
    block.WriteBuffer(bytes.data(), size);
    block.SetPosition(0);
    ReadData(&block);
}

void TReader::DefineObject(const std::string& Name, TPersistent* Object, TPersistent*, bool) {
    const std::string path = FPrefix + Name + ".";
    // The reader descends only when the stored name begins with this path, as "Font.Color" does
    // with "Font.". The nested Define calls then compare against the full prefixed name.
    if (FHandled || !Object || FPropName.compare(0, path.size(), path) != 0) return;
    const std::string prefix = FPrefix;
    FPrefix = path;
    Object->DefineProperties(this);
    FPrefix = prefix;
}

TValueType TReader::ReadValue() {
    uint8_t byte = 0;
    FStream->ReadBuffer(&byte, 1);
    return static_cast<TValueType>(byte);
}

TValueType TReader::NextValue() {
    const TValueType value = ReadValue();
    // Stepping back one byte makes this a peek, so the same tag is read again next.
    FStream->SetPosition(FStream->Position() - 1);
    return value;
}

bool TReader::EndOfList() { return NextValue() == TValueType::vaNull; }

void TReader::CheckValue(TValueType Expected) {
    if (ReadValue() != Expected) throw EReadError("Invalid property value");
}

std::string TReader::ReadShortString() {
    uint8_t length = 0;
    FStream->ReadBuffer(&length, 1);
    // A zero length gives an empty string, because ReadBuffer with a count of 0 succeeds.
    std::string s(length, '\0');
    FStream->ReadBuffer(s.data(), length);
    return s;
}

int32_t TReader::ReadInteger() {
    // Any of the three widths is accepted, whatever the size of the value.
    switch (ReadValue()) {
        case TValueType::vaInt8: {
            int8_t v = 0;
            FStream->ReadBuffer(&v, 1);
            return v;
        }
        case TValueType::vaInt16: {
            int16_t v = 0;
            FStream->ReadBuffer(&v, 2);
            return v;
        }
        case TValueType::vaInt32: {
            int32_t v = 0;
            FStream->ReadBuffer(&v, 4);
            return v;
        }
        default: throw EReadError("Invalid property value");
    }
}

bool TReader::ReadBoolean() {
    const TValueType v = ReadValue();
    if (v != TValueType::vaTrue && v != TValueType::vaFalse) throw EReadError("Invalid property value");
    return v == TValueType::vaTrue;
}

std::string TReader::ReadString() {
    const TValueType v = ReadValue();
    if (v == TValueType::vaString) return ReadShortString();
    if (v != TValueType::vaLString) throw EReadError("Invalid property value");
    int32_t length = 0;
    FStream->ReadBuffer(&length, 4);
    // Like a binary block, a length larger than the rest of the stream is rejected before the
    // string is allocated.
    if (length < 0 || length > FStream->Size() - FStream->Position()) throw EReadError("Stream read error");
    std::string s(static_cast<size_t>(length), '\0');
    FStream->ReadBuffer(s.data(), length);
    return s;
}

std::string TReader::ReadIdent() {
    CheckValue(TValueType::vaIdent);
    return ReadShortString();
}

std::vector<std::string> TReader::ReadSet() {
    CheckValue(TValueType::vaSet);
    std::vector<std::string> members;
    // The terminating empty name is consumed along with the members.
    for (std::string m = ReadShortString(); !m.empty(); m = ReadShortString()) members.push_back(m);
    return members;
}

}  // namespace vcl
