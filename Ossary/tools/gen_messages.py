#!/usr/bin/env python3
"""Writes the message classes of Ossary from the family tables.

Each families/<Family>.msg file is one list: a class line per message (name,
type id, options) followed by its fields in byte order. From it this script
writes <Family>Messages.h and <Family>Messages.cpp (class declarations,
constructors, accessors, Serialize and the run-time class records),
MessageTypes.h (the MSGTYP_ constants of every family), Messages.h (includes
every family) and, for the tests, MessageSamples.cpp (one sample object of each
class with distinct field values and a check of every accessor).

Usage: gen_messages.py <output folder> <table>...
"""

import os
import re
import sys

NUMBER_TYPES = {
    # table type: (C++ type, sample maker)
    "BYTE": "BYTE",
    "char": "char",
    "WORD": "WORD",
    "short": "short",
    "LONG": "LONG",
    "int": "int",
    "UINT": "UINT",
    "ULONG": "ULONG",
    "BOOL": "BOOL",
}
OTHER_TYPES = {"CString", "CByteArray", "LongList"}


class TableError(Exception):
    pass


class Field:
    def __init__(self, name, ftype, opts, where):
        if ftype not in NUMBER_TYPES and ftype not in OTHER_TYPES:
            raise TableError(f"{where}: unknown field type {ftype}")
        self.name = name
        self.type = ftype
        self.arg = None
        self.getter = None
        self.getref = False
        for opt in opts:
            if opt.startswith("arg="):
                self.arg = opt[4:]
            elif opt.startswith("get="):
                self.getter = opt[4:]
            elif opt == "getref":
                self.getref = True
            else:
                raise TableError(f"{where}: unknown field option {opt}")
        allowed = {
            "CString": {None, "value", "cstr"},
            "CByteArray": {None, "ptr"},
            "LongList": {None},
        }
        if ftype in allowed and self.arg not in allowed[ftype]:
            raise TableError(f"{where}: option arg={self.arg} does not fit {ftype}")
        if ftype in NUMBER_TYPES and self.arg not in (None, "ref") and self.arg not in NUMBER_TYPES:
            raise TableError(f"{where}: option arg={self.arg} does not fit {ftype}")

    @property
    def member(self):
        return "m_" + self.name

    @property
    def cpp_type(self):
        if self.type in NUMBER_TYPES:
            return NUMBER_TYPES[self.type]
        if self.type == "LongList":
            return "CList<LONG, LONG>"
        return self.type

    def param(self):
        """The value constructor's parameter for this field."""
        n = "a" + self.name
        if self.type == "CString":
            if self.arg == "value":
                return f"CString {n}"
            if self.arg == "cstr":
                return f"const char* {n}"
            return f"const CString& {n}"
        if self.type == "CByteArray":
            return f"const CByteArray* {n}" if self.arg == "ptr" else f"const CByteArray& {n}"
        if self.type == "LongList":
            return f"const CList<LONG, LONG>& {n}"
        if self.arg == "ref":
            return f"const {self.cpp_type}& {n}"
        if self.arg in NUMBER_TYPES:
            return f"{NUMBER_TYPES[self.arg]} {n}"
        return f"{self.cpp_type} {n}"


class MsgClass:
    def __init__(self, name, typeid, base, default, ctor, typed, const, where):
        self.name = name
        self.typeid = typeid  # None for an intermediate class without its own type
        self.base = base
        self.default = default
        self.ctor = ctor
        self.typed = typed
        self.const = const
        self.relayed = False
        self.fields = []
        self.where = where
        self.family = None

    def all_fields(self, classes):
        """Base fields first, then own fields: the byte order after the type and time."""
        out = []
        if self.base != "CMessage":
            out.extend(classes[self.base].all_fields(classes))
        out.extend(self.fields)
        return out

    def base_fields(self, classes):
        return classes[self.base].all_fields(classes) if self.base != "CMessage" else []

    def ctor_fields(self, classes):
        every = self.all_fields(classes)
        if not self.ctor:
            return every
        by_name = {f.name: f for f in every}
        if sorted(self.ctor) != sorted(by_name):
            raise TableError(f"{self.where}: ctor= must name every field once")
        return [by_name[n] for n in self.ctor]


class Family:
    def __init__(self, name, title):
        self.name = name
        self.title = title
        self.classes = []
        self.defaults = {"fields": "private", "nofields": "public", "numget": "Get"}


def parse(path, classes):
    family = None
    current = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            where = f"{path}:{lineno}"
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            words = line.split()
            if words[0] == "family":
                m = re.match(r'\s*family\s+(\w+)\s+"([^"]*)"', line)
                if not m:
                    raise TableError(f"{where}: family NAME \"title\"")
                family = Family(m.group(1), m.group(2))
                continue
            if family is None:
                raise TableError(f"{where}: the table must begin with a family line")
            if words[0] == "defaults":
                for w in words[1:]:
                    k, _, v = w.partition("=")
                    if k not in family.defaults:
                        raise TableError(f"{where}: unknown default {k}")
                    family.defaults[k] = v
                continue
            if words[0] == "class":
                if len(words) < 3:
                    raise TableError(f"{where}: class NAME TYPE [options]")
                name = words[1]
                typeid = None if words[2] == "-" else int(words[2])
                base, default, ctor, typed, const = "CMessage", None, None, False, None
                relayed = False
                for opt in words[3:]:
                    if opt.startswith("base="):
                        base = opt[5:]
                    elif opt.startswith("default="):
                        default = opt[8:]
                    elif opt.startswith("ctor="):
                        ctor = opt[5:].split(",")
                    elif opt == "typed":
                        typed = True
                    elif opt == "relayed":
                        relayed = True
                    elif opt.startswith("const="):
                        const = opt[6:]
                    else:
                        raise TableError(f"{where}: unknown class option {opt}")
                if name in classes:
                    raise TableError(f"{where}: {name} is listed twice")
                if base != "CMessage" and base not in classes:
                    raise TableError(f"{where}: base {base} must be listed before {name}")
                if default not in (None, "public", "private", "protected"):
                    raise TableError(f"{where}: default= takes public, private or protected")
                current = MsgClass(name, typeid, base, default, ctor, typed, const, where)
                current.relayed = relayed
                current.family = family
                classes[name] = current
                family.classes.append(current)
                continue
            if current is None:
                raise TableError(f"{where}: a field line must follow a class line")
            if len(words) < 2:
                raise TableError(f"{where}: FIELD TYPE [options]")
            if any(fl.name == words[0] for fl in current.fields):
                raise TableError(f"{where}: field {words[0]} is listed twice")
            current.fields.append(Field(words[0], words[1], words[2:], where))
    if family is None:
        raise TableError(f"{path}: empty table")
    return family


def const_name(cls):
    if cls.const:
        return cls.const
    rest = cls.name[len("CMessage"):]
    for prefix, fam in (("TqNetIn", "TqNET_IN_"), ("TqNetOut", "TqNET_OUT_"),
                        ("TqIRCIn", "TqIRC_IN_"), ("TqAU", "TqAU_")):
        if rest.startswith(prefix):
            return "MSGTYP_" + fam + rest[len(prefix):].upper()
    return "MSGTYP_" + rest.upper()


def accessor_name(fam, f):
    if f.getter:
        return f.getter
    if f.type in NUMBER_TYPES:
        return fam.defaults["numget"] + f.name
    return "Get" + f.name


def default_access(cls):
    if cls.default:
        return cls.default
    return cls.family.defaults["fields" if cls.fields or cls.base != "CMessage" else "nofields"]


def has_value_ctor(cls, classes):
    return bool(cls.all_fields(classes)) or cls.typed


# --- header -----------------------------------------------------------------

def header(fam, classes):
    out = []
    w = out.append
    w(f"// {fam.title}: message classes written by tools/gen_messages.py from")
    w(f"// families/{fam.name}.msg; edit the table, not this file.")
    w("//")
    w("// Every class derives from CMessage (or the family's base named in the table),")
    w("// has a run-time class record under its own name with schema 1, and writes and")
    w("// reads its fields in the table's order after the type and time stamp. A")
    w("// value constructor sets the class's type id and the current time; the")
    w("// default constructor (for the class factory) gives type 1. Accessors are")
    w("// Get plus the field's name; there are no setters.")
    w("#pragma once")
    w("")
    w('#include "Ossary/CMessage.h"')
    w('#include "Ossary/MessageTypes.h"')
    for other in sorted({classes[c.base].family.name for c in fam.classes
                         if c.base != "CMessage" and classes[c.base].family is not fam}):
        w(f'#include "Ossary/{other}Messages.h"')
    w("")
    for cls in fam.classes:
        fields = cls.all_fields(classes)
        w(f"class {cls.name} : public {cls.base} {{")
        w(f"    DECLARE_SERIAL({cls.name})")
        w("public:")
        access = default_access(cls)
        if has_value_ctor(cls, classes):
            params = [f.param() for f in cls.ctor_fields(classes)]
            if cls.typed:
                params.insert(0, "int aType")
            explicit = "explicit " if len(params) == 1 else ""
            w(f"    {explicit}{cls.name}({', '.join(params)});")
        if access == "public" or not has_value_ctor(cls, classes):
            w(f"    {cls.name}();")
        w(f"    ~{cls.name}() override;")
        w("    void Serialize(CArchive& ar) override;")
        for f in cls.fields:
            acc = accessor_name(fam, f)
            if f.type == "CString":
                if f.getref:
                    w(f"    CString& {acc}() {{ return {f.member}; }}")
                else:
                    w(f"    const CString& {acc}() const {{ return {f.member}; }}")
            elif f.type == "CByteArray":
                w(f"    CByteArray* {acc}() {{ return &{f.member}; }}")
            elif f.type == "LongList":
                w(f"    // Inserts the message's values at the head of *list, keeping their order.")
                w(f"    void {acc}(CList<LONG, LONG>* list) const;")
            else:
                w(f"    {f.cpp_type} {acc}() const {{ return {f.member}; }}")
        if cls.relayed:
            w("    // The user the service relayed the message from: beside the fields, not in")
            w("    // the byte form; copies keep it. Empty for a message made here.")
            w("    const CString& GetRelaySender() const { return m_relaySender; }")
            w("    void SetRelaySender(const CString& sender) { m_relaySender = sender; }")
            for f in cls.fields:
                if f.type == "CString":
                    w(f"    void Set{f.name}(const CString& value) {{ {f.member} = value; }}")
            w("    CMessage* CreateCopy() override;")
        if access != "public" and has_value_ctor(cls, classes):
            w("")
            w(f"{access}:")
            w(f"    {cls.name}();")
        if cls.fields or cls.relayed:
            w("")
            w("private:")
            for f in cls.fields:
                init = "" if f.type in OTHER_TYPES else " = 0"
                w(f"    {f.cpp_type} {f.member}{init};")
            if cls.relayed:
                w("    CString m_relaySender;")
        w("};")
        w("")
    return "\n".join(out) + "\n"


# --- source -----------------------------------------------------------------

def source(fam, classes):
    out = []
    w = out.append
    w(f"// {fam.title}: written by tools/gen_messages.py from families/{fam.name}.msg.")
    w(f'#include "Ossary/{fam.name}Messages.h"')
    w("")
    for cls in fam.classes:
        own = cls.fields
        base_args_fields = cls.base_fields(classes)
        type_arg = "aType" if cls.typed else (str(cls.typeid) if cls.typeid is not None else "1")
        w(f"IMPLEMENT_SERIAL({cls.name}, {cls.base}, 1)")
        w("")
        # default constructor
        if cls.base == "CMessage" and not has_value_ctor(cls, classes):
            w(f"{cls.name}::{cls.name}() : CMessage({cls.typeid}) {{}}")
        else:
            w(f"{cls.name}::{cls.name}() = default;")
        if has_value_ctor(cls, classes):
            params = [f.param() for f in cls.ctor_fields(classes)]
            if cls.typed:
                params.insert(0, "int aType")
            w("")
            w(f"{cls.name}::{cls.name}({', '.join(params)})")
            if cls.base == "CMessage":
                inits = [f"CMessage({type_arg})"]
            else:
                inits = [f"{cls.base}({', '.join([type_arg] + ['a' + f.name for f in base_args_fields])})"]
            body = []
            for f in own:
                a = "a" + f.name
                if f.type == "CByteArray":
                    if f.arg == "ptr":
                        # A null array is taken as an empty one.
                        body.append(f"    if ({a}) {f.member}.Copy(*{a});")
                    else:
                        body.append(f"    {f.member}.Copy({a});")
                elif f.type == "LongList":
                    body.append(f"    {f.member}.AddTail({a});")
                elif f.type == "CString" and f.arg == "cstr":
                    inits.append(f"{f.member}(CString({a}))")
                elif f.type == "CString" and f.arg == "value":
                    inits.append(f"{f.member}(std::move({a}))")
                elif f.type in NUMBER_TYPES and f.arg in NUMBER_TYPES:
                    inits.append(f"{f.member}(static_cast<{f.cpp_type}>({a}))")
                else:
                    inits.append(f"{f.member}({a})")
            w("    : " + "\n    , ".join(inits))
            if body:
                w("{")
                out.extend(body)
                w("}")
            else:
                w("{")
                w("}")
        w("")
        w(f"{cls.name}::~{cls.name}() = default;")
        w("")
        w(f"void {cls.name}::Serialize(CArchive& ar)")
        w("{")
        w(f"    {cls.base}::Serialize(ar);")
        if cls.typeid is not None:
            w(f"    if (ar.IsLoading()) CheckLoadedType({cls.typeid});")
        scalars = [f for f in own]
        if scalars:
            w("    if (ar.IsStoring()) {")
            for f in own:
                if f.type in ("CByteArray", "LongList"):
                    w(f"        {f.member}.Serialize(ar);")
                else:
                    w(f"        ar << {f.member};")
            w("    } else {")
            for f in own:
                if f.type in ("CByteArray", "LongList"):
                    w(f"        {f.member}.Serialize(ar);")
                else:
                    w(f"        ar >> {f.member};")
            w("    }")
        w("}")
        if cls.relayed:
            w("")
            w(f"CMessage* {cls.name}::CreateCopy()")
            w("{")
            w("    CMessage* copy = CMessage::CreateCopy();")
            w(f"    if (copy) static_cast<{cls.name}*>(copy)->m_relaySender = m_relaySender;")
            w("    return copy;")
            w("}")
        for f in own:
            if f.type == "LongList":
                acc = accessor_name(fam, f)
                w("")
                w(f"void {cls.name}::{acc}(CList<LONG, LONG>* list) const")
                w("{")
                w("    if (!list) return;")
                w("    // Values go before the caller's first element, so they end up first, in order.")
                w("    POSITION before = list->GetHeadPosition();")
                w(f"    for (POSITION pos = {f.member}.GetHeadPosition(); pos;) {{")
                w(f"        const LONG value = {f.member}.GetNext(pos);")
                w("        if (before) list->InsertBefore(before, value); else list->AddTail(value);")
                w("    }")
                w("}")
        w("")
    return "\n".join(out)


# --- constants and umbrella -------------------------------------------------

def types_header(families):
    out = ["// Type numbers of every message class, written by tools/gen_messages.py from",
           "// the family tables. Types 28 and 193 each name two classes: a receiver that",
           "// must tell them apart asks for the run-time class (IsKindOf).",
           "#pragma once", "", "constexpr int MSGTYP_NONE = 0;"]
    for fam in families:
        out.append("")
        out.append(f"// {fam.title}")
        for cls in fam.classes:
            if cls.typeid is not None:
                out.append(f"constexpr int {const_name(cls)} = {cls.typeid}; // {cls.name}")
    return "\n".join(out) + "\n"


def umbrella(families):
    out = ["// Every message family of Ossary.", "#pragma once", ""]
    for fam in families:
        out.append(f'#include "Ossary/{fam.name}Messages.h"')
    return "\n".join(out) + "\n"


# --- samples for the tests --------------------------------------------------

def sample_value(f, ci, fi):
    """A distinct, recognisable value for field fi of class ci."""
    seed = ci * 37 + fi * 7 + 3
    t = f.type
    if t == "CString":
        return f'CString("{f.name}-{ci}-{fi}")'
    if t == "CByteArray":
        return f"SampleBytes({fi + 1}, {seed})"
    if t == "LongList":
        return f"SampleList({seed})"
    if t in ("BYTE",):
        return f"BYTE({(seed * 5) % 250 + 1})"
    if t == "char":
        return f"char('{chr(ord('A') + seed % 26)}')"
    if t == "WORD":
        return f"WORD({(seed * 331) % 65000 + 300})"
    if t == "short":
        return f"short({-(seed % 30000) - 1})"
    if t in ("UINT", "ULONG"):
        return f"{t}({0x80000000 + seed * 1013}u)"
    return f"{t}({-(seed * 104729) if fi % 2 else seed * 7919 + 70000})"


def samples(families, classes):
    out = []
    w = out.append
    w("// Sample objects of every message class, written by tools/gen_messages.py.")
    w('#include "MessageSamples.h"')
    w("")
    w("#include <gtest/gtest.h>")
    w("")
    w('#include "Ossary/Messages.h"')
    w("")
    w("namespace {")
    w("CByteArray SampleBytes(int n, int seed)")
    w("{")
    w("    CByteArray a;")
    w("    for (int i = 0; i < n; ++i) a.Add(BYTE(seed + i * 17));")
    w("    return a;")
    w("}")
    w("CList<LONG, LONG> SampleList(int seed)")
    w("{")
    w("    CList<LONG, LONG> l;")
    w("    l.AddTail(LONG(seed));")
    w("    l.AddTail(LONG(-seed));")
    w("    l.AddTail(LONG(0x7FFFFFFF));")
    w("    return l;")
    w("}")
    w("} // namespace")
    w("")
    index = 0
    rows = []
    for fam in families:
        for cls in fam.classes:
            index += 1
            ci = index
            fields = cls.all_fields(classes)
            fi_of = {f.name: i for i, f in enumerate(fields)}
            w(f"static CMessage* Make_{cls.name}()")
            w("{")
            if not has_value_ctor(cls, classes):
                w(f"    return new {cls.name}();")
            else:
                args = []
                if cls.typed:
                    args.append("4242")
                for f in cls.ctor_fields(classes):
                    v = sample_value(f, ci, fi_of[f.name])
                    if f.type == "CByteArray" and f.arg == "ptr":
                        w(f"    const CByteArray a{f.name} = {v};")
                        v = f"&a{f.name}"
                    elif f.type == "LongList":
                        w(f"    const CList<LONG, LONG> a{f.name} = {v};")
                        v = f"a{f.name}"
                    elif f.type == "CString" and f.arg == "cstr":
                        v = f"{v}.GetString()"
                    elif f.arg == "ref":
                        w(f"    const {f.cpp_type} a{f.name} = {v};")
                        v = f"a{f.name}"
                    args.append(v)
                w(f"    return new {cls.name}({', '.join(args)});")
            w("}")
            w("")
            w(f"static void Check_{cls.name}(CMessage& message)")
            w("{")
            w(f"    ASSERT_TRUE(message.IsKindOf(RUNTIME_CLASS({cls.name})));")
            w(f"    auto& m = static_cast<{cls.name}&>(message);")
            w("    (void)m;")
            for i, f in enumerate(fields):
                owner = cls
                while f not in owner.fields:
                    owner = classes[owner.base]
                acc = accessor_name(owner.family, f)
                v = sample_value(f, ci, i)
                if f.type == "CByteArray":
                    w(f"    EXPECT_EQ(m.{acc}()->Vector(), ({v}).Vector()) << \"{f.name}\";")
                elif f.type == "LongList":
                    w("    {")
                    w("        CList<LONG, LONG> got;")
                    w(f"        m.{acc}(&got);")
                    w(f"        const CList<LONG, LONG> want = {v};")
                    w("        ASSERT_EQ(got.GetCount(), want.GetCount());")
                    w("        POSITION a = got.GetHeadPosition(), b = want.GetHeadPosition();")
                    w(f"        while (a) EXPECT_EQ(got.GetNext(a), want.GetNext(b)) << \"{f.name}\";")
                    w("    }")
                elif f.type == "CString":
                    w(f"    EXPECT_EQ(m.{acc}(), {v}) << \"{f.name}\";")
                else:
                    if f.arg in NUMBER_TYPES:
                        v = f"static_cast<{f.cpp_type}>({v})"
                    w(f"    EXPECT_EQ(m.{acc}(), {v}) << \"{f.name}\";")
            w("}")
            w("")
            tid = "-1" if cls.typeid is None else str(cls.typeid)
            if cls.typed:
                tid = "4242"
            rows.append(f'    {{"{cls.name}", "{cls.family.name}", {tid}, RUNTIME_CLASS({cls.name}), '
                        f'&Make_{cls.name}, &Check_{cls.name}}},')
    w("const std::vector<MessageSample>& AllMessageSamples()")
    w("{")
    w("    static const std::vector<MessageSample> samples = {")
    out.extend(rows)
    w("    };")
    w("    return samples;")
    w("}")
    return "\n".join(out) + "\n"


SAMPLES_H = """// Sample objects of every message class, for the tests.
#pragma once

#include <vector>

#include "Ossary/CMessage.h"

struct MessageSample {
    const char* className;
    const char* family;
    int type; // the type a sample reports
    const CRuntimeClass* runtimeClass;
    CMessage* (*make)(); // a new object with a distinct value in every field
    void (*check)(CMessage&); // expects every accessor to give the sample's value
};

const std::vector<MessageSample>& AllMessageSamples();
"""


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    outdir = argv[1]
    classes = {}
    families = []
    try:
        for path in argv[2:]:
            families.append(parse(path, classes))
        seen = {}
        for cls in classes.values():
            if cls.typeid is not None:
                seen.setdefault(cls.typeid, []).append(cls.name)
            cls.ctor_fields(classes)
        shared = {t: n for t, n in seen.items() if len(n) > 1}
        if sorted(shared) != [28, 193]:
            raise TableError(f"only types 28 and 193 may name two classes, found {shared}")
    except TableError as e:
        print(f"gen_messages: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.join(outdir, "Ossary"), exist_ok=True)
    for fam in families:
        write_if_changed(os.path.join(outdir, "Ossary", f"{fam.name}Messages.h"), header(fam, classes))
        write_if_changed(os.path.join(outdir, "Ossary", f"{fam.name}Messages.cpp"), source(fam, classes))
    write_if_changed(os.path.join(outdir, "Ossary", "MessageTypes.h"), types_header(families))
    write_if_changed(os.path.join(outdir, "Ossary", "Messages.h"), umbrella(families))
    write_if_changed(os.path.join(outdir, "MessageSamples.cpp"), samples(families, classes))
    write_if_changed(os.path.join(outdir, "MessageSamples.h"), SAMPLES_H)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
