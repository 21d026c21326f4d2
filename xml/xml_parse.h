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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte source of the reader: a file read in large blocks, or bytes in memory.
// Once a read fails (end of file or a read error) the stream stays ended.
class CXMLStream {
public:
  // file: not owned; may be null (an empty stream). blockBytes: bytes per
  // read from the file.
  explicit CXMLStream(std::FILE* file, size_t blockBytes = 64 * 1024);
  explicit CXMLStream(std::string_view bytes);  // must outlive the stream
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
  // The offset in the input of the next byte.
  uint64_t Offset() const { return base_ + static_cast<uint64_t>(pos_ - origin_); }
  // Passes over `count` bytes of the input (all there are, when fewer).
  void Skip(uint64_t count);
  // Tries to have at least `count` bytes buffered (fewer at the end of the
  // input); bytes already read stay as they are.
  void Ensure(size_t count);
  bool Ended() const { return ended_; }
  // Ends the stream early, e.g. when the nesting gets absurdly deep.
  void Stop() {
    ended_ = true;
    pos_ = end_;
  }

private:
  bool Refill();

  std::FILE* file_ = nullptr;
  size_t blockBytes_ = 0;
  std::vector<char> buffer_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  const char* origin_ = nullptr;  // a byte at a known offset in the input ...
  uint64_t base_ = 0;             // ... which is this
  bool ended_ = false;
};

class CXMLObject;

// A child of the document element as views of the bytes read: what its
// node's Name, Attributes and Text and those of its own children would be.
struct CXMLFlatNode {
  std::string_view Name;
  std::string_view Attributes;  // trimmed as in a node
  std::string_view Text;
};
struct CXMLFlatElement {
  CXMLFlatNode Node;
  const CXMLFlatNode* Children = nullptr;
  size_t ChildCount = 0;
};

// Receives the children of a document's element instead of the tree, so a
// huge file need not be held as a tree (see CXMLParse::Load).
class CXMLChildSink {
public:
  virtual ~CXMLChildSink() = default;
  virtual void Take(std::unique_ptr<CXMLObject> child) = 0;
  // A node taken before and no longer needed, to be read into again (its
  // strings and children keep their memory); null for a new one.
  virtual std::unique_ptr<CXMLObject> Reuse() { return nullptr; }
  // True when the sink takes children as views (TakeFlat) where it can.
  // The reader then hands a child over as views, without building a node,
  // when the child is simple enough that its node is known without running
  // the state machine: plain start tags, character data without markup or
  // zero bytes, children without children of their own, all in the bytes
  // at hand. Any other child comes through Take, as read by the machine.
  virtual bool WantsFlat() const { return false; }
  // The views are valid only during the call.
  virtual void TakeFlat(const CXMLFlatElement& /*child*/) {}
  // Called after each child taken as views, with the bytes at hand that
  // follow it and the offset in the input where they start. A sink that has
  // read a stretch of the input from there itself (blanks between children
  // and children read with ScanFlatChild, taken in order) returns the
  // stretch's length, and the reader goes on after it as it would have after
  // reading those bytes; 0: nothing taken ahead.
  virtual uint64_t TakenAhead(const char* /*next*/, size_t /*count*/, uint64_t /*offset*/) { return 0; }
};

// Reads one child as the reader reads a child of the document element as
// views: `bytes` start at the child's first name byte, just past its '<'.
// Returns the bytes the child takes, or 0 when the reader would not hand
// it over as views (or might not: a child is taken only when it ends
// within the look-ahead the reader is sure to have). Given kFlatChildBytes
// bytes after the first name byte, or all the input that is left, the
// answer is the reader's. The views point into bytes and name.
size_t ScanFlatChild(const char* bytes, size_t count, std::string& name, CXMLFlatElement& element,
                     std::vector<CXMLFlatNode>& children);
inline constexpr size_t kFlatChildBytes = 16 * 1024;

// The first position from `from` on, below `count`, whose byte is one of
// a, b and c; `count` when there is none. The runs searched in documents
// are tags, texts and attribute values of tens of bytes: sixteen at a time
// where the processor can, never reading at or past `count`.
inline size_t FindFirstOfThree(const char* bytes, size_t from, size_t count, char a, char b, char c) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  for (; i < count && count - i >= 16; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < count && bytes[i] != a && bytes[i] != b && bytes[i] != c) ++i;
  return i;
}

// Bytes the reader passes over between the children of an element.
inline bool IsBlankBetweenChildren(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; }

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

  // The same split of an attribute list, handing each pair to take(name,
  // value); the two buffers hold the pair being gathered (reused between
  // calls, they need not allocate).
  template <class Take>
  static void ForEachAttribute(std::string_view attributes, std::string& name, std::string& value, Take&& take);

private:
  struct Context;
  // Children before index `keep` stay; later ones are read into again.
  void ParseAt(Context& context, int32_t state, int pending, int depth, size_t keep);
};

template <class Take>
void CXMLObject::ForEachAttribute(std::string_view attributes, std::string& name, std::string& value, Take&& take) {
  name.clear();
  value.clear();
  // The list is read as if it ended in a space (one is added when missing).
  const size_t size = attributes.size();
  const size_t count = size > 0 && attributes.back() != ' ' ? size + 1 : size;
  bool inName = true, inQuotes = false, quoteSeen = false;
  for (size_t i = 0; i < count; ++i) {
    const char b = i < size ? attributes[i] : ' ';
    if (b == '=' && !inQuotes) inName = false;
    const bool separator = (b == ' ' || b == '=') && !inQuotes;
    if (b != '"' && !separator) (inName ? name : value).push_back(b);
    if (b == '"') {
      inQuotes = !inQuotes;
      // A second pair of quotes in one attribute does not quote.
      if (inQuotes && quoteSeen) inQuotes = false;
      quoteSeen = true;
    }
    if (b == ' ' && (!inQuotes || i + 1 == count) && !name.empty() && !value.empty()) {
      take(name, value);
      name.clear();
      value.clear();
      quoteSeen = false;
      inName = true;
    }
  }
}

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

  // The same from bytes in memory; Root.Name becomes `name`. False when
  // memory ran out on the way.
  bool LoadBytes(std::string_view bytes, const std::string& name = std::string(), CXMLChildSink* sink = nullptr);

  CXMLObject Root;
};
