// XML through the system's XmlLite. mingw-w64 has no import library for it,
// so xmllite.dll is loaded from the system folder when a document is read and
// its reader interface is declared here.
#include "platform/xml_reader.hpp"

#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/files.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

// Outside the anonymous namespace: there gcc may take calls through an
// interface that no code of this file implements as unreachable.
// The reader interface, in the order of its table of methods.
struct XmlLiteReader : IUnknown {
    // A call finds its method by position in the table, after the three of IUnknown. Methods this
    // file never calls must therefore stay too: without GetProperty, a call of Read would land on
    // the method one place further.
    virtual HRESULT STDMETHODCALLTYPE SetInput(IUnknown* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(UINT property, LONG_PTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperty(UINT property, LONG_PTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(int* nodeType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNodeType(int* nodeType) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveToFirstAttribute() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveToNextAttribute() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveToAttributeByName(LPCWSTR localName, LPCWSTR namespaceUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveToElement() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQualifiedName(LPCWSTR* name, UINT* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNamespaceUri(LPCWSTR* uri, UINT* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLocalName(LPCWSTR* name, UINT* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrefix(LPCWSTR* prefix, UINT* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(LPCWSTR* value, UINT* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadValueChunk(WCHAR* buffer, UINT size, UINT* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBaseUri(LPCWSTR* uri, UINT* length) = 0;
    virtual BOOL STDMETHODCALLTYPE IsDefault() = 0;
    virtual BOOL STDMETHODCALLTYPE IsEmptyElement() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineNumber(UINT* line) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLinePosition(UINT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDepth(UINT* depth) = 0;
    virtual BOOL STDMETHODCALLTYPE IsEOF() = 0;
};

namespace {

// The XmlLite node types that Handle acts on, with the numbers XmlLite gives them. Nodes of other
// types, such as comments, are passed over.
enum NodeType : int {
    kElementNode = 1,
    kTextNode = 3,
    kCDataNode = 4,
    kWhitespaceNode = 13,
    kEndElementNode = 15,
};

// {7279FC81-709D-4095-B63D-69FE4B0D9030}
constexpr GUID kXmlReaderInterface = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// Frees the DLL when the object goes. It has to outlive the reader made from that DLL, because the
// reader's own Release is code inside it.
class LoadedModule {
public:
    explicit LoadedModule(HMODULE module) : module_(module) {}
    ~LoadedModule() {
        if (module_) ::FreeLibrary(module_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

// Holds one COM reference and gives it back at the end. It cannot be copied, as two holders would
// release the same reference twice.
template <class Interface>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer_) pointer_->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }
    // Takes the pointer a creating function writes. A pointer already held is not released first,
    // so this is for an empty ComPointer.
    void** Out() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// The file as the reader's input. It lives on the caller's stack and outlives
// the reader, which holds the only other references.
class FileStream final : public ISequentialStream {
public:
    // stop, where given, ends the stream: the reader then fails at once.
    FileStream(HANDLE file, const std::atomic<bool>* stop) : file_(file), stop_(stop) {}
    virtual ~FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // SetInput receives a bare IUnknown and asks here for an interface it can read from. For any
    // other interface the pointer is set to null, as COM demands of a refusal.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream)) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Reaching zero deletes nothing, since the object is on the stack. The count starts at 1 for
    // that owner.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    // Gives the reader its next piece of the file. The stop flag is looked at once per piece, so
    // nodes the reader can still make from bytes it already has may be delivered after a stop. A
    // short count, 0 at the file's end included, answers S_FALSE, which tells the reader that the
    // input is over.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (Stopped()) return E_ABORT;
        DWORD got = 0;
        if (!::ReadFile(file_, buffer, size, &got, nullptr)) {
            // Kept aside because the HRESULT returned here does not carry the Windows error code;
            // ReadXml puts the code into its error.
            readError_ = static_cast<int>(::GetLastError());
            return STG_E_READFAULT;
        }
        bytesRead_ += got;
        // Working byte by byte does no harm to UTF-8, even where a piece ends inside a character:
        // the bytes of a multi-byte sequence are all 0x80 or above. The replacement is one byte as
        // well, so the count stays right.
        ReadForbiddenCharacters(static_cast<char*>(buffer), got);
        if (read) *read = got;
        return got < size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* /*buffer*/, ULONG /*size*/, ULONG* /*written*/) override {
        return STG_E_ACCESSDENIED;
    }

    int ReadError() const { return readError_; }
    bool Stopped() const { return stop_ && stop_->load(std::memory_order_acquire); }
    std::uint64_t BytesRead() const { return bytesRead_; }

private:
    HANDLE file_;
    const std::atomic<bool>* stop_;
    std::atomic<ULONG> references_{1};
    int readError_ = 0;
    std::uint64_t bytesRead_ = 0;
};

// Asks for the size first, then converts into a string of that size. The length is passed
// explicitly, so no terminator is counted: one "é" gives size 2. Length 0 is answered beforehand
// because WideCharToMultiByte takes it as an error. A failed sizing gives an empty string.
std::string Utf8From(LPCWSTR text, UINT length) {
    if (length == 0) return {};
    const int wide = static_cast<int>(length);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// Pulls nodes from the reader and pushes them to the XmlEvents. It keeps references, the path
// included, so what it is given must outlive it. One object serves one document: depth_ and
// sawRoot_ are never set back.
class DocumentReader {
public:
    DocumentReader(XmlLiteReader& reader, const FileStream& stream, XmlEvents& events, const std::string& path)
        : reader_(reader), stream_(stream), events_(events), path_(path) {}

    Result<void> ReadAll() {
        // Counting starts at 1 so that the number can be held against the bytes read. With 3 bytes
        // read, the fourth node still passes, and the fifth ends the reading because 5 > 3 + 1.
        for (std::uint64_t nodes = 1;; ++nodes) {
            int node = 0;
            const HRESULT read = reader_.Read(&node);
            if (read == S_FALSE) break;
            if (FAILED(read)) return Failure(read);
            // Every node takes at least one byte of the input. Some readers
            // (wine's) return the same nodes again and again at an input that
            // ends inside an element.
            if (nodes > stream_.BytesRead() + 1) return EndsEarly();
            Result<void> handled = Handle(node);
            if (!handled) return handled;
        }
        // The reader's plain end is not enough: an input without any element leaves sawRoot_
        // false, and one that stops inside an element leaves depth_ above 0.
        if (!sawRoot_ || depth_ != 0) return EndsEarly();
        return {};
    }

private:
    Result<void> Handle(int node) {
        switch (node) {
            case kElementNode: return StartElement();
            case kEndElementNode:
                // Matches the ++depth_ of a StartElement whose element was not empty. For "<a/>"
                // XmlLite gives no end node, so nothing is counted there.
                --depth_;
                events_.OnEndElement(Name());
                return {};
            case kTextNode:
            case kCDataNode:
            case kWhitespaceNode: events_.OnText(Value()); return {};
            default: return {};
        }
    }

    // Hands over an element with its attributes. Emptiness and name are taken before the reader
    // moves to the attributes, since from then on Name and Value speak of the attribute it stands
    // on.
    Result<void> StartElement() {
        if (depth_ == 0 && sawRoot_) return Error{0, "read XML " + path_ + ": a second root element"};
        sawRoot_ = true;
        const bool empty = reader_.IsEmptyElement() != FALSE;
        const std::string name = Name();
        // Names and values are collected in turn as owned strings: a="1" b="2" becomes a, 1, b, 2.
        // The views in attributes_ are made only after the loop, because a push_back that moves
        // the strings would leave earlier views dangling.
        texts_.clear();
        for (HRESULT at = reader_.MoveToFirstAttribute(); at == S_OK; at = reader_.MoveToNextAttribute()) {
            texts_.push_back(Name());
            texts_.push_back(Value());
        }
        reader_.MoveToElement();
        attributes_.clear();
        for (std::size_t i = 0; i + 1 < texts_.size(); i += 2) attributes_.push_back({texts_[i], texts_[i + 1]});
        events_.OnStartElement(name, attributes_);
        // An empty element gets its end event here and leaves depth_ alone, so listeners see
        // "<a/>" just as they see "<a></a>".
        if (empty) events_.OnEndElement(name);
        else ++depth_;
        return {};
    }

    // The name of the node or attribute the reader stands on, with its prefix, as in "x:id". It is
    // copied at once, since the reader's text does not last beyond its next move. A failure gives
    // an empty name.
    std::string Name() {
        LPCWSTR text = nullptr;
        UINT length = 0;
        if (FAILED(reader_.GetQualifiedName(&text, &length)) || !text) return {};
        return Utf8From(text, length);
    }

    std::string Value() {
        LPCWSTR text = nullptr;
        UINT length = 0;
        if (FAILED(reader_.GetValue(&text, &length)) || !text) return {};
        return Utf8From(text, length);
    }

    Error EndsEarly() const { return Error{0, "read XML " + path_ + ": the document ends before its root element"}; }

    // The error for a failed Read. The line stays 0 if the reader cannot tell it. The code is
    // printed as eight hex digits, so E_ABORT reads 80004004. A stop or a failed file read arrives
    // here as well, and ReadXml then replaces this error.
    Error Failure(HRESULT result) {
        UINT line = 0;
        reader_.GetLineNumber(&line);
        char code[16];
        std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
        return Error{0,
                     "read XML " + path_ + " at line " + std::to_string(line) + ": not well-formed (0x" + code + ")"};
    }

    XmlLiteReader& reader_;
    const FileStream& stream_;
    XmlEvents& events_;
    const std::string& path_;
    std::vector<std::string> texts_;
    std::vector<XmlAttribute> attributes_;
    int depth_ = 0;
    bool sawRoot_ = false;
};

}  // namespace

namespace {

Result<void> ReadXml(const std::string& path, XmlEvents& events, const std::atomic<bool>* stop);

}  // namespace

// XmlLite reads through a stream of its own that takes the file's end as the
// document's: the file is read once its writer is done.
Result<void> ReadXmlFileAsWritten(const std::string& path, XmlEvents& events, const std::atomic<bool>& writerDone,
                                  const std::atomic<bool>* stop) {
    // Looks at both flags about once a millisecond, or as often as the system's timer allows. If
    // the writer is already done, the loop is skipped and a stop is first noticed by
    // FileStream::Read.
    while (!writerDone.load(std::memory_order_acquire)) {
        if (stop && stop->load(std::memory_order_acquire)) return Error{0, kXmlReadStopped};
        ::Sleep(1);
    }
    return ReadXml(path, events, stop);
}

Result<void> ReadXmlFile(const std::string& path, XmlEvents& events) { return ReadXml(path, events, nullptr); }

namespace {

// The order of the locals matters, as they go in reverse: first the reader, which still uses the
// stream and the DLL's code, then the stream, the DLL and the file.
Result<void> ReadXml(const std::string& path, XmlEvents& events, const std::atomic<bool>* stop) {
    auto file = File::OpenForReading(path);
    if (!file) return file.error();
    // From the system folder only: a xmllite.dll beside the host is not taken.
    LoadedModule module(::LoadLibraryExA("xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module.Get()) return Error{win32::LastError(), "load xmllite.dll"};
    auto create = reinterpret_cast<CreateXmlReaderFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module.Get(), "CreateXmlReader")));
    if (!create) return Error{win32::LastError(), "find CreateXmlReader in xmllite.dll"};

    FileStream stream(win32::HandleFrom(file->NativeHandle()), stop);
    ComPointer<XmlLiteReader> reader;
    // The pointer is checked as well as the result, since the code below uses it. The null
    // allocator makes XmlLite use its default one.
    if (const HRESULT made = create(kXmlReaderInterface, reader.Out(), nullptr); FAILED(made) || !reader.Get())
        return Error{static_cast<int>(made), "create an XML reader"};
    if (const HRESULT set = reader->SetInput(&stream); FAILED(set))
        return Error{static_cast<int>(set), "read XML " + path};
    Result<void> read = DocumentReader(*reader.Get(), stream, events, path).ReadAll();
    // A stop is asked about first, then a file error, because ReadAll reports both as a document
    // that is not well-formed. A document read to its end stays a success even if the stop was set
    // meanwhile.
    if (!read && stream.Stopped()) return Error{0, kXmlReadStopped};
    if (!read && stream.ReadError() != 0) return Error{stream.ReadError(), "read " + path};
    return read;
}

}  // namespace

}  // namespace platform
