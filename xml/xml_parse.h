#pragma once
// The program's own small XML reader: a byte-driven state machine that turns
// a file into a tree of elements. Attribute lists stay raw text until asked
// for, character data stays undecoded (display code decodes it). It never
// fails: malformed input yields whatever the machine collected.
//
// Standard library only.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Byte source of the reader: a file read in large blocks, or bytes in memory.
// Once a read fails (end of file or a read error) the stream stays ended.
class CXMLStream {
public:
  // file: not owned; may be null (an empty stream). blockBytes: bytes per
  // read from the file.
  explicit CXMLStream(std::FILE* file, size_t blockBytes = 64 * 1024);
  explicit CXMLStream(std::string_view bytes);    // must outlive the stream
  CXMLStream(const CXMLStream&) = delete;
  CXMLStream& operator=(const CXMLStream&) = delete;

  // Next byte in *out; false (and ended) when there is none.
  bool Next(unsigned char* out) {
    if (pos_ < end_) {
      *out = static_cast<unsigned char>(*pos_++);
      return true;
    }
    return Refill() && Next(out);
  }
  // The bytes already buffered, for reading runs without a call per byte.
  const char* Buffered(size_t* count) const {
    *count = static_cast<size_t>(end_ - pos_);
    return pos_;
  }
  void Consume(size_t count) { pos_ += count; }
  bool Ended() const { return ended_; }
  // Ends the stream early, e.g. when the nesting gets absurdly deep.
  void Stop() { ended_ = true; pos_ = end_; }

private:
  bool Refill();

  std::FILE* file_ = nullptr;
  size_t blockBytes_ = 0;
  std::vector<char> buffer_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool ended_ = false;
};

class CXMLObject;

// Receives the children of a document's element instead of the tree, so a
// huge file need not be held as a tree (see CXMLParse::Load).
class CXMLChildSink {
public:
  virtual ~CXMLChildSink() = default;
  virtual void Take(std::unique_ptr<CXMLObject> child) = 0;
  // A node taken before and no longer needed, to be read into again (its
  // strings and children keep their memory); null for a new one.
  virtual std::unique_ptr<CXMLObject> Reuse() { return nullptr; }
};

class CXMLObject {
public:
  // Kind values.
  static constexpr int32_t kEmpty = 1;
  static constexpr int32_t kDeclaration = 2;
  static constexpr int32_t kElement = 4;
  static constexpr int32_t kComment = 5;

  // Deeper elements end the read: the program's own documents are three
  // levels deep, and the limit keeps recursion (parse and destruction) far
  // from the stack's end on hostile input.
  static constexpr int kMaxDepth = 256;

  CXMLObject() = default;
  virtual ~CXMLObject() = default;
  CXMLObject(const CXMLObject&) = delete;
  CXMLObject& operator=(const CXMLObject&) = delete;

  std::string Name;        // tag name; for a document root the file name
  std::string Attributes;  // everything between the tag name and '>', unsplit
  std::string Text;        // character data up to the first following '<', untrimmed
  std::string EndText;     // end-tag name and text after a child (nobody reads it)
  int32_t Kind = kEmpty;
  // 1 once the node's end was read (its end tag, "/>", "?>" or "-->"); 0 when
  // the input ended inside it, as in a file cut short.
  uint8_t Closed = 0;
  std::vector<std::unique_ptr<CXMLObject>> Children;

  // Empties the node and deletes its children; EndText is kept.
  void Clear();

  // Reads top-level nodes into Children until the stream ends. Nodes whose
  // Name and Attributes are both empty are dropped. With a sink, the
  // children of the second kept node (the document element) go to the sink.
  void ParseTopLevel(CXMLStream& stream, CXMLChildSink* sink = nullptr);

  // Fills this node from the stream, starting in `state` with the byte
  // `pending` (-1: none) as the current byte and `initialName` as Name.
  // Children are appended to those it already has.
  void Parse(CXMLStream& stream, int32_t state, int pending, const std::string& initialName);

  // Splits Attributes into (name, value) pairs; quotes removed. Does nothing
  // without an out list.
  void GetAttributes(std::vector<std::pair<std::string, std::string>>* out) const;

private:
  struct Context;
  // Children before index `keep` stay; later ones are read into again.
  void ParseAt(Context& context, int32_t state, int pending, int depth, size_t keep);
};

class CXMLParse {
public:
  CXMLParse() = default;
  virtual ~CXMLParse() = default;

  // Reads a file: Root.Name becomes the path after its last backslash,
  // Root.Children the top-level nodes. A file that cannot be opened or read
  // gives an empty document. With a sink, the children of the document
  // element are handed to it in order and not kept in the tree.
  void Load(const std::string& path, CXMLChildSink* sink = nullptr);
  // Load, telling whether the whole file was read: false when memory ran
  // out on the way (the document then holds what was read before).
  bool LoadChecked(const std::string& path, CXMLChildSink* sink = nullptr);

  // The same from bytes in memory; Root.Name becomes `name`.
  void LoadBytes(std::string_view bytes, const std::string& name = std::string(), CXMLChildSink* sink = nullptr);

  CXMLObject Root;
};
