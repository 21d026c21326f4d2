/*
 * Fixes the exact tree, attribute pairs and end-of-node state that the XML reader gives, including
 * for malformed and truncated input. Trees are compared as text: Dump renders a node with its
 * children, and DumpTopLevel joins the nodes below Root but leaves out Root itself, whose name
 * depends on the source. The same content is read from memory, from a file and through a stream
 * with tiny blocks, and has to give the same tree each time. With a sink, the document element's
 * children are handed over one by one instead of being kept.
 */
#include "xml/xml_parse.h"

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// One line per node: Kind:Name[Attributes]"Text"/EndText/(children).
std::string Dump(const CXMLObject& node) {
  // EndText is empty for a self-closing element and for one that was cut off, so both show as
  // "//". The dump can't tell them apart; that is what Closed is for, which has its own test.
  std::string out = std::to_string(node.Kind) + ":" + node.Name + "[" + node.Attributes + "]\"" + node.Text + "\"/" +
                    node.EndText + "/(";
  for (const auto& child : node.Children) out += Dump(*child);
  return out + ")";
}

std::string DumpTopLevel(const CXMLParse& document) {
  std::string out;
  // A blank separates top-level nodes while children run together, so a sibling can't pass for a
  // child.
  for (const auto& node : document.Root.Children) out += (out.empty() ? "" : " ") + Dump(*node);
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The list starts with a stale pair, so every comparison also checks that GetAttributes replaces
// the list and doesn't append to it.
Pairs AttributesOf(const std::string& attributes) {
  CXMLObject node;
  node.Attributes = attributes;
  Pairs pairs{{"stale", "entry"}};
  node.GetAttributes(&pairs);
  return pairs;
}

struct TreeCase {
  const char* what;
  std::string input;
  std::string tree;
};

TEST(XmlReader, BuildsTheTreeTheStateMachineCollects) {
  // Kind is 2 for a declaration, 4 for an element and 5 for a comment at the top level; inside an
  // element a comment is a kind 4 node named "!--". Any end tag closes the open element, so "</b>"
  // ends a and c becomes its sibling. Text after a child is put before the end tag's name: "tail"
  // and "a" give "taila". The zero-byte case passes its length, 13, because a plain C string would
  // end at the first zero.
  const TreeCase cases[] = {
      {"declaration and nested elements",
       "<?xml version=\"1.0\"?>\n<olc><wpt lat=\"51.5\" lon=\"12.25\"><name>A</name></wpt></olc>\n",
       "2:xml[version=\"1.0\"]\"\"//() "
       "4:olc[]\"\"/olc/(4:wpt[lat=\"51.5\" lon=\"12.25\"]\"\"/wpt/(4:name[]\"A\"/name/()))"},
      {"document element only", "<gpx><wpt/></gpx>", "4:gpx[]\"\"/gpx/(4:wpt[]\"\"//())"},
      {"text kept untrimmed", "<a>\n  x\n</a>", "4:a[]\"\n  x\n\"/a/()"},
      {"text after a child goes to EndText", "<a><b>1</b>tail<c>2</c></a>",
       "4:a[]\"\"/taila/(4:b[]\"1\"/b/()4:c[]\"2\"/c/())"},
      {"end tag names not matched", "<a></b><c/>", "4:a[]\"\"/b/() 4:c[]\"\"//()"},
      {"empty element with spaced attributes", "<e x = \"1 2\" y=3/>", "4:e[x = \"1 2\" y=3]\"\"//()"},
      {"comment at the top level", "<!-- note -->\n<r/>", "5:[note]\"\"//() 4:r[]\"\"//()"},
      {"comment inside an element is a child", "<a><!-- c --></a>", "4:a[]\"\"/a/(4:!--[c]\"\"//())"},
      {"byte-order mark dropped", "\xEF\xBB\xBF<r/>", "4:r[]\"\"//()"},
      {"line end after the tag name trimmed", "<a\r\n>x</a>", "4:a[]\"x\"/a/()"},
      {"tab inside attributes kept", "<a b=\"1\"\tc=\"2\">", "4:a[b=\"1\"\tc=\"2\"]\"\"//()"},
      {"zero bytes and the blanks after them skipped", std::string("<a>x\0\0 y</a>\0", 13), "4:a[]\"xy\"/a/()"},
      {"truncated inside a child", "<?xml?><olc><wpt lat=\"1\"><na",
       "2:xml[]\"\"//() 4:olc[]\"\"//(4:wpt[lat=\"1\"]\"\"//(4:na[]\"\"//()))"},
      {"nameless nodes dropped", "<>< >", ""},
      {"empty input", "", ""},
      {"blanks only", " \r\n\t ", ""},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    CXMLParse document;
    document.LoadBytes(c.input, "mem");
    EXPECT_EQ(DumpTopLevel(document), c.tree);
    EXPECT_EQ(document.Root.Name, "mem");
  }
}

TEST(XmlReader, SplitsAttributeLists) {
  // Only double quotes are removed; single quotes stay in the value. Quoted pieces that touch are
  // joined, so k="1""2" gives 12, and an equals sign within quotes belongs to the value. A name
  // without an equals sign gives no pair.
  const struct {
    std::string attributes;
    Pairs pairs;
  } cases[] = {
      {"lat=\"51.5\" lon=\"12.25\"", {{"lat", "51.5"}, {"lon", "12.25"}}},
      {"x = \"1 2\" y=3", {{"x", "1 2"}, {"y", "3"}}},
      {"x='1'", {{"x", "'1'"}}},
      {"a=\"\" b=\"2\"", {{"a", "b2"}}},
      {"v=\"a=b\"", {{"v", "a=b"}}},
      {"k=\"1\"\"2\"", {{"k", "12"}}},
      {"lonely", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    EXPECT_EQ(AttributesOf(c.attributes), c.pairs);
  }
  // No out list: nothing to do, no crash; the node keeps its list and still
  // gives its pairs afterwards.
  CXMLObject node;
  node.Attributes = "a=1";
  node.GetAttributes(nullptr);
  EXPECT_EQ(node.Attributes, "a=1");
  Pairs after{{"stale", "entry"}};
  node.GetAttributes(&after);
  EXPECT_EQ(after, (Pairs{{"a", "1"}}));
}

// Name, attributes, text and children go and the kind falls back to 1, but the "a" from the end
// tag stays.
TEST(XmlReader, ClearKeepsEndTextOnly) {
  CXMLParse document;
  document.LoadBytes("<a b=\"1\">t<c/></a>");
  CXMLObject& a = *document.Root.Children.at(0);
  a.Clear();
  EXPECT_EQ(Dump(a), "1:[]\"\"/a/()");
}

TEST(XmlReader, ClosedTellsWhetherANodesEndWasRead) {
  // The inputs cut the same document at different points. An end tag without its ">" doesn't count
  // as read, while a self-closing element is closed at once.
  const struct {
    const char* bytes;
    const char* closed;  // one digit per top-level node
  } cases[] = {
      {"<?xml version=\"1.0\"?><a><b>x</b></a>", "11"},
      {"<?xml version=\"1.0\"?><a><b>x</b></a", "10"},
      {"<?xml version=\"1.0\"?><a><b>x</b>", "10"},
      {"<?xml version=\"1.0\"?><a><b>x", "10"},
      {"<?xml version=\"1.0\"?><a/>", "11"},
      {"<!-- c --><a></a>", "11"},
      {"<?xml version=\"1.0\"", "0"},
      {"<a></a><b>", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    CXMLParse document;
    document.LoadBytes(c.bytes);
    std::string closed;
    // Adds one digit per node, so "10" means that the first was closed and the second was not.
    for (const auto& node : document.Root.Children) closed += static_cast<char>('0' + node->Closed);
    EXPECT_EQ(closed, c.closed);
  }
  CXMLObject node;
  node.Closed = 1;
  node.Clear();
  EXPECT_EQ(node.Closed, 0);
}

TEST(XmlReader, FileReadMatchesMemoryReadAcrossBlocks) {
  // Larger than the read block, so elements straddle block edges.
  std::string bytes = "<?xml version=\"1.0\"?>\n<olc>\n";
  // Each element takes about 84 bytes, which makes roughly 420,000 in all.
  for (int i = 0; i < 5000; ++i) {
    bytes += "<wpt lat=\"50." + std::to_string(i) + "\" lon=\"11,5\"><name>01.02.2024 0" + std::to_string(i % 10) +
             "</name><driver> F " + std::to_string(i % 7) + "</driver></wpt>\n";
  }
  bytes += "</olc>\n";
  TempFolder dir;
  // The part after the backslash has to become the root's name, although Linux treats the
  // backslash as an ordinary character of the file name.
  const std::string path = dir / "sub\\gps.xml";  // a backslash in a Linux file name
  WriteFileBytes(path, bytes);

  CXMLParse fromFile, fromMemory;
  fromFile.Load(path);
  fromMemory.LoadBytes(bytes);
  EXPECT_EQ(fromFile.Root.Name, "gps.xml");
  ASSERT_EQ(fromFile.Root.Children.size(), 2u);
  EXPECT_EQ(fromFile.Root.Children[1]->Children.size(), 5000u);
  EXPECT_EQ(DumpTopLevel(fromFile), DumpTopLevel(fromMemory));

  // Runs of ordinary bytes are taken in one go from the buffer: tiny read
  // blocks cut them anywhere and must not change the tree.
  for (size_t block : {1u, 2u, 7u}) {
    // The test opens and closes the file itself, and the stream must not be read after the fclose.
    // ParseTopLevel is called on Root directly, so no name is set; the dump doesn't show it
    // anyway.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    CXMLStream stream(file, block);
    CXMLParse small;
    small.Root.ParseTopLevel(stream);
    std::fclose(file);
    EXPECT_EQ(DumpTopLevel(small), DumpTopLevel(fromMemory)) << block;
  }
}

TEST(XmlReader, UnreadableInputGivesAnEmptyDocument) {
  TempFolder dir;
  const std::string missing = dir / "missing.xml";
  const std::string emptyFile = dir / "empty.xml";
  WriteFileBytes(emptyFile, "");
  for (const std::string& path : {missing, emptyFile, dir.Path()}) {  // the folder: open works, read fails
    SCOPED_TRACE(path);
    CXMLParse document;
    // Gives the document a tree first, to show that a failed load drops the old content and
    // doesn't leave it standing.
    document.LoadBytes("<old/>");
    document.Load(path);
    EXPECT_TRUE(document.Root.Children.empty());
    EXPECT_EQ(document.Root.Name, path);
  }
}

// Nesting beyond the limit must not grow the tree further. The single top-level node shows that
// the rest of the input, "<after/>" included, doesn't spill out beside the first element.
TEST(XmlReader, DeepNestingStopsInOrder) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "<a>";
  bytes += "<after/>";
  CXMLParse document;
  document.LoadBytes(bytes);
  ASSERT_EQ(document.Root.Children.size(), 1u);
  int depth = 0;
  // Follows the first child from the outermost element, which counts as depth 1.
  for (const CXMLObject* node = document.Root.Children[0].get(); node != nullptr;
       node = node->Children.empty() ? nullptr : node->Children[0].get()) {
    ++depth;
  }
  EXPECT_EQ(depth, CXMLObject::kMaxDepth);
}

// Owns each child it is given and frees it on return, keeping just the name.
class Collect : public CXMLChildSink {
public:
  void Take(std::unique_ptr<CXMLObject> child) override { names.push_back(child->Name); }
  std::vector<std::string> names;
};

TEST(XmlReader, SinkReceivesTheDocumentElementsChildren) {
  // The document element is the second top-level node, normally the one after the declaration.
  // Only its direct children reach the sink: x is taken, but not the y within it, nor the z of a
  // third node.
  const struct {
    std::string input;
    std::vector<std::string> taken;
    size_t keptChildrenOfSecond;
  } cases[] = {
      {"<?xml?><olc><wpt/><upt/><x><y/></x></olc><tail><z/></tail>", {"wpt", "upt", "x"}, 0},
      {"<olc><wpt/></olc>", {}, 0},                                // no second node: nothing is the document element
      {"<!-- c --><\t><wpt/></\t><olc><upt/></olc>", {"upt"}, 0},  // a node trimmed to nothing is no node
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Collect sink;
    CXMLParse document;
    document.LoadBytes(c.input, "", &sink);
    EXPECT_EQ(sink.names, c.taken);
    // With a single top-level node there is no second one to look at. Otherwise the count of 0
    // shows that children given to the sink don't stay in the tree as well.
    if (document.Root.Children.size() >= 2) {
      EXPECT_EQ(document.Root.Children[1]->Children.size(), c.keptChildrenOfSecond);
    }
  }
}

}  // namespace
