// Streams and the form stream: TStream and TMemoryStream, and the filer pair
// TWriter/TReader that keep an object's properties in the class library's
// binary form format (a property is its name as a short string followed by
// a typed value; an object's properties end with a null value). An object
// names what it keeps in DefineProperties; a property stored as a block of
// bytes is written by its own routine into a stream of its own.
#pragma once

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TStream : public TObject {
public:
    // What was read or written: fewer bytes at the end of the stream.
    virtual int Read(void* Buffer, int Count) = 0;
    virtual int Write(const void* Buffer, int Count) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t Value) = 0;
    virtual int64_t Size() const = 0;
    // All Count bytes or EReadError ("Stream read error").
    void ReadBuffer(void* Buffer, int Count);
    // All Count bytes or EWriteError ("Stream write error").
    void WriteBuffer(const void* Buffer, int Count);
};

class TMemoryStream : public TStream {
public:
    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    int64_t Position() const override { return FPosition; }
    void SetPosition(int64_t Value) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    const std::vector<uint8_t>& Memory() const { return FData; }
    void Clear();

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// Value tags of the form format.
enum class TValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaString = 6, vaIdent = 7,
    vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12
};

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

class TFiler : public TObject {
public:
    explicit TFiler(TStream* Stream) : FStream(Stream) {}
    TStream* Stream() const { return FStream; }
    // The object being written is compared with this one (nil: none); a
    // property equal to the ancestor's is not written.
    TPersistent* Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent* Value) { FAncestor = Value; }

    // A property read and written by the two routines; written only when
    // HasData.
    virtual void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;
    // A property stored as a block of bytes.
    virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) = 0;
    // A nested object, kept as "Name.Property" entries; AncestorObject is the
    // ancestor's object of the same name (nil: none).
    virtual void DefineObject(const std::string& Name, TPersistent* Object, TPersistent* AncestorObject, bool Stored) = 0;

protected:
    TStream* FStream;
    TPersistent* FAncestor = nullptr;
    std::string FPrefix;  // "Font." while a nested object's properties go by
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;
    // Instance's properties, then the end of the list.
    void WriteObject(TPersistent* Instance, TPersistent* AAncestor = nullptr);

    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;
    void DefineObject(const std::string& Name, TPersistent* Object, TPersistent* AncestorObject, bool Stored) override;

    void WriteInteger(int32_t Value);
    void WriteBoolean(bool Value);
    void WriteString(const std::string& Value);
    void WriteIdent(const std::string& Value);
    // A set as the names of its members.
    void WriteSet(const std::vector<std::string>& Members);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }

private:
    void WriteValue(TValueType Value);
    void WritePropName(const std::string& Name);
    void WriteShortString(const std::string& Value);
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;
    // Reads properties into Instance until the end of the list. A property
    // the object does not know, or a value of the wrong kind, raises
    // EReadError; what was read before stays.
    void ReadObject(TPersistent* Instance);

    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;
    void DefineObject(const std::string& Name, TPersistent* Object, TPersistent* AncestorObject, bool Stored) override;

    int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();
    std::string ReadIdent();
    std::vector<std::string> ReadSet();
    void ReadListBegin() { CheckValue(TValueType::vaList); }
    void ReadListEnd() { CheckValue(TValueType::vaNull); }
    bool EndOfList();

private:
    TValueType ReadValue();
    TValueType NextValue();
    void CheckValue(TValueType Expected);
    std::string ReadShortString();
    std::string FPropName;  // the property being read, as stored
    bool FHandled = false;
};

}  // namespace vcl
