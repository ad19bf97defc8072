#!/usr/bin/env python3
"""Writes the payload bean classes from the wire schemas (.fbs) and the bean list (Beans.txt).

One header with every class, one source per group of the list, and a catalog of every bean's
accessors for the tests. The schemas give the fields, their order and wire types; the list adds
which strings hold entity ids, member types of another signedness and accessor renames.
"""

import argparse
import os
import re
import sys

# Wire type -> (member type, kind). Kinds pick the frame's writer and reader.
WIRE_TYPES = {
    "string": ("QString", "text"),
    "[string]": ("QList<QUuid>", "ids"),
    "[double]": ("QList<double>", "doubles"),
    "[ubyte]": ("QList<quint8>", "bytes"),
    "bool": ("bool", "scalar"),
    "short": ("quint16", "scalar"),  # every 16-bit field is an enumeration number
    "ushort": ("quint16", "scalar"),
    "int": ("int", "scalar"),
    "uint": ("uint", "scalar"),
    "long": ("qint64", "scalar"),
    "ulong": ("quint64", "scalar"),
    "float": ("float", "scalar"),
    "double": ("double", "scalar"),
}
WIDTH = {"bool": 1, "quint16": 2, "qint16": 2, "int": 4, "uint": 4, "qint64": 8, "quint64": 8,
         "float": 4, "double": 8}
OBJECT_KINDS = {"id", "text", "ids", "doubles", "bytes"}
LIST_KINDS = {"ids", "doubles", "bytes"}
WRITERS = {"id": "writeId", "text": "writeText", "ids": "writeIds", "doubles": "writeDoubles",
           "bytes": "writeBytes"}
OFFSET_TYPES = {"id": "payload::StringOffset", "text": "payload::StringOffset",
                "ids": "payload::VectorOffset<payload::StringOffset>",
                "doubles": "payload::VectorOffset<double>",
                "bytes": "payload::VectorOffset<std::uint8_t>"}


class Error(Exception):
    pass


def parse_schema(path):
    """{qualified table name: [(field, wire type)]} in declaration order."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"//[^\n]*", "", text)
    tables = {}
    namespace = None
    pos = 0
    token = re.compile(r"\s*(namespace\s+([\w.]+)\s*;|table\s+(\w+)\s*\{([^}]*)\}|(\S+))", re.S)
    while pos < len(text):
        m = token.match(text, pos)
        if not m:
            break
        pos = m.end()
        if m.group(2):
            namespace = m.group(2)
        elif m.group(3):
            if namespace is None:
                raise Error(f"{path}: table {m.group(3)} outside a namespace")
            fields = []
            for decl in filter(None, (d.strip() for d in m.group(4).split(";"))):
                fm = re.fullmatch(r"(\w+)\s*:\s*(\[?\w+\]?)\s*(=\s*(\S+))?", decl)
                if not fm:
                    raise Error(f"{path}: {m.group(3)}: cannot read field '{decl}'")
                if fm.group(2) not in WIRE_TYPES:
                    raise Error(f"{path}: {m.group(3)}.{fm.group(1)}: wire type {fm.group(2)} has no member type")
                if fm.group(4) not in (None, "0", "0.0", "false"):
                    raise Error(f"{path}: {m.group(3)}.{fm.group(1)}: only zero defaults are written")
                fields.append((fm.group(1), fm.group(2)))
            tables[f"{namespace}.{m.group(3)}"] = fields
        elif m.group(5):
            raise Error(f"{path}: unexpected '{m.group(5)}' (only namespaces and tables are read)")
    return tables


def stem(name):
    """Accessor stem: first letter upper, an underscore dropped and the letter after it upper."""
    parts = name.split("_")
    return "".join(p[:1].upper() + p[1:] for p in parts if p)


def member_name(accessor_stem):
    return "m_" + accessor_stem[:1].lower() + accessor_stem[1:]


def parse_beans(path, tables):
    beans = []
    group = None
    seen = set()
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{path}:{number}"
        if line.startswith("["):
            group = line.strip("[]")
            continue
        if group is None:
            raise Error(f"{where}: bean before the first group")
        words = line.split()
        if len(words) < 2:
            raise Error(f"{where}: needs a namespace and a table")
        namespace, table = words[0], words[1]
        if table not in tables:
            raise Error(f"{where}: no schema has table {table}")
        if table in seen:
            raise Error(f"{where}: {table} listed twice")
        seen.add(table)
        schema_fields = tables[table]
        names = [f for f, _ in schema_fields]
        ids, types, renames = set(), {}, {}
        for word in words[2:]:
            if "=" in word:
                field, new = word.split("=", 1)
                renames[field] = new
            elif ":" in word:
                field, member = word.split(":", 1)
                types[field] = member
            else:
                field = word
                ids.add(field)
            if field not in names:
                raise Error(f"{where}: {table} has no field {field}")
        fields = []
        for k, (name, wire) in enumerate(schema_fields):
            member, kind = WIRE_TYPES[wire]
            if name in ids:
                if wire != "string":
                    raise Error(f"{where}: {table}.{name} is no string, so it cannot hold an id")
                member, kind = "QUuid", "id"
            if name in types:
                if kind != "scalar" or WIDTH.get(types[name]) != WIDTH[member] or member == "bool":
                    raise Error(f"{where}: {table}.{name}: {types[name]} does not carry the bits of {wire}")
                member = types[name]
            accessor = stem(renames.get(name, name))
            fields.append({"k": k, "name": name, "stem": accessor, "member": member, "kind": kind,
                           "slot": 4 + 2 * k, "vt": "VT_" + name.upper(), "var": member_name(accessor)})
        if len(fields) > 32:
            raise Error(f"{where}: {table} has more than 32 fields")
        cls = table.rsplit(".", 1)[1] + "QBean"
        beans.append({"group": group, "ns": namespace.replace(".", "::"), "cls": cls,
                      "table": "::" + table.replace(".", "::"), "fields": fields})
    missing = sorted(set(tables) - seen)
    if missing:
        raise Error(f"{path}: tables without a bean: {', '.join(missing)}")
    return beans


def by_ref(field):
    return field["member"] in ("QUuid", "QString") or field["member"].startswith("QList")


def header(beans):
    out = ["// Generated by generate_beans.py from the wire schemas and Beans.txt: edit those.",
           "#pragma once", "",
           "#include <pelko-client/pelko-client_export.h>",
           "#include <pelko-client/payload/BeanFrame.h>", "",
           "#include <pelko-server/fbs/Pelko_generated.h>",
           "#include <quibelserver-application/ApplicationFramework_generated.h>", "",
           "#include <quibelclient-hux/HuxPayload.h>", "",
           "#include <QByteArray>", "#include <QList>", "#include <QSharedPointer>", "#include <QString>",
           "#include <QUuid>", "", "#include <bitset>", "#include <cstdint>", ""]
    for bean in beans:
        c, n = bean["cls"], len(bean["fields"])
        out += [f"namespace {bean['ns']} {{", "",
                f"class PELKO_CLIENT_EXPORT {c} : public quibel::client::HuxPayload {{",
                "public:",
                f"    using Table = {bean['table']};",
                f"    static constexpr int FieldCount = {n};", "",
                f"    {c}();",
                f"    explicit {c}(const Table* table);",
                f"    explicit {c}(const flatbuffers::FlatBufferBuilder& builder);", "",
                f"    static QSharedPointer<{c}> create();",
                "    // The buffer must have passed verify.",
                f"    static QSharedPointer<{c}> create(const std::uint8_t* buffer);",
                "    static bool verify(const QByteArray& bytes);", ""]
        for f in bean["fields"]:
            arg = f"const {f['member']}& value" if by_ref(f) else f"{f['member']} value"
            out += [f"    {f['member']} get{f['stem']}() const {{ return {f['var']}; }}",
                    f"    void set{f['stem']}({arg}) {{ {f['var']} = value; m_fieldMask.set({f['k']}); }}",
                    f"    bool has{f['stem']}() const {{ return m_fieldMask.test({f['k']}); }}"]
        out += ["",
                "    bool hasAnyField() const;",
                "    bool isAnyFieldSet() const { return m_fieldMask.any(); }",
                "    // Clears every bit and empties the lists; the other members keep their values.",
                "    void clearFieldMask();", "",
                f"    ~{c}() override;",
                "    QByteArray toByteArray() const override;",
                "    virtual void finish(flatbuffers::FlatBufferBuilder& builder) const;",
                "    virtual flatbuffers::Offset<Table> build(flatbuffers::FlatBufferBuilder& builder) const;",
                "    virtual void fromTable(const Table* table);",
                "    virtual void fromBuffer(const std::uint8_t* buffer);",
                f"    virtual void merge(const {c}& other);",
                "    virtual void fromBuilder(const flatbuffers::FlatBufferBuilder& builder);", "",
                "private:"]
        for f in bean["fields"]:
            init = "" if by_ref(f) else (" = false" if f["member"] == "bool" else " = 0")
            out.append(f"    {f['member']} {f['var']}{init};")
        out += [f"    std::bitset<{n}> m_fieldMask;", "};", "", f"}} // namespace {bean['ns']}", ""]
    return "\n".join(out)


def source(beans):
    out = ["// Generated by generate_beans.py from the wire schemas and Beans.txt: edit those.",
           "#include <pelko-client/payload/Beans.h>", "",
           "namespace payload = pelko::client::payload;", ""]
    for bean in beans:
        c, t = bean["cls"], bean["table"]
        q = f"{bean['ns']}::{c}"
        fields = bean["fields"]
        for f in fields:
            out.append(f"static_assert({t}::{f['vt']} == {f['slot']}, \"{t} field {f['k']} is {f['name']}\");")
        out += [f"{q}::{c}() = default;",
                f"{q}::{c}(const Table* table) {{ fromTable(table); }}",
                f"{q}::{c}(const flatbuffers::FlatBufferBuilder& builder)",
                "{", "    fromTable(flatbuffers::GetRoot<Table>(builder.GetBufferPointer()));", "}",
                f"QSharedPointer<{q}> {q}::create() {{ return QSharedPointer<{c}>::create(); }}",
                f"QSharedPointer<{q}> {q}::create(const std::uint8_t* buffer)",
                "{", f"    return QSharedPointer<{c}>::create(flatbuffers::GetRoot<Table>(buffer));", "}",
                f"bool {q}::verify(const QByteArray& bytes) {{ return payload::verifyRoot<Table>(bytes); }}",
                f"bool {q}::hasAnyField() const", "{",
                "    for (std::size_t k = 0; k < m_fieldMask.size(); ++k)",
                "        if (m_fieldMask.test(k))", "            return true;", "    return false;", "}",
                f"void {q}::clearFieldMask()", "{", "    m_fieldMask.reset();"]
        out += [f"    {f['var']}.clear();" for f in fields if f["kind"] in LIST_KINDS]
        out += ["}",
                f"{q}::~{c}() = default;",
                f"QByteArray {q}::toByteArray() const {{ return payload::serialize(*this); }}",
                f"void {q}::finish(flatbuffers::FlatBufferBuilder& builder) const {{ builder.Finish(build(builder)); }}",
                f"flatbuffers::Offset<{t}> {q}::build(flatbuffers::FlatBufferBuilder& builder) const", "{"]
        for f in fields:
            if f["kind"] in OBJECT_KINDS:
                out.append(f"    const auto o{f['k']} = m_fieldMask.test({f['k']}) ? "
                           f"payload::{WRITERS[f['kind']]}(builder, {f['var']}) : {OFFSET_TYPES[f['kind']]}();")
        out.append("    const auto start = builder.StartTable();")
        for f in fields:
            add = (f"builder.AddOffset({f['slot']}, o{f['k']})" if f["kind"] in OBJECT_KINDS
                   else f"payload::addScalar(builder, {f['slot']}, {f['var']})")
            out += [f"    if (m_fieldMask.test({f['k']}))", f"        {add};"]
        out += [f"    return flatbuffers::Offset<Table>(builder.EndTable(start));", "}",
                f"void {q}::fromTable(const Table* table)", "{",
                "    const auto* raw = reinterpret_cast<const flatbuffers::Table*>(table);"]
        for f in fields:
            out.append(f"    if (payload::isPresent(raw, {f['slot']})) {{")
            kind = f["kind"]
            if kind == "id":
                out.append(f"        {f['var']} = payload::readId(raw, {f['slot']});")
            elif kind == "text":
                out.append(f"        {f['var']} = payload::readText(raw, {f['slot']});")
            elif kind == "ids":
                out.append(f"        payload::readIds(raw, {f['slot']}, {f['var']});")
            elif kind == "doubles":
                out.append(f"        payload::readDoubles(raw, {f['slot']}, {f['var']});")
            elif kind == "bytes":
                out.append(f"        payload::readBytes(raw, {f['slot']}, {f['var']});")
            else:
                out.append(f"        {f['var']} = payload::readScalar<{f['member']}>(raw, {f['slot']});")
            out += [f"        m_fieldMask.set({f['k']});", "    }"]
        out += ["}",
                f"void {q}::fromBuffer(const std::uint8_t* buffer) {{ fromTable(flatbuffers::GetRoot<Table>(buffer)); }}",
                f"void {q}::merge(const {c}& other)", "{"]
        for f in fields:
            out += [f"    if (other.has{f['stem']}())", f"        set{f['stem']}(other.get{f['stem']}());"]
        out += ["}",
                f"void {q}::fromBuilder(const flatbuffers::FlatBufferBuilder& builder)", "{",
                "    fromTable(flatbuffers::GetRoot<Table>(builder.GetBufferPointer()));", "}", ""]
    return "\n".join(out)


def catalog(beans):
    out = ["// Generated by generate_beans.py: every bean with its accessors, for the tests.",
           "#pragma once", "", "#include <pelko-client/payload/Beans.h>", "", "#include \"BeanAccess.h\"", "",
           "namespace payloadtest {", "",
           "inline const std::vector<BeanType>& beanCatalog()", "{",
           "    static const std::vector<BeanType> beans = {"]
    for bean in beans:
        q = f"{bean['ns']}::{bean['cls']}"
        out.append(f"        beanType<{q}>(\"{q}\", \"{bean['group']}\", {{")
        for f in bean["fields"]:
            s = f["stem"]
            out.append(f"            field(\"{f['name']}\", FieldKind::{f['kind']}, &{q}::get{s}, &{q}::set{s}, &{q}::has{s}),")
        out.append("        }),")
    out += ["    };", "    return beans;", "}", "", "} // namespace payloadtest", ""]
    return "\n".join(out)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--beans", required=True)
    parser.add_argument("--schema", action="append", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--catalog", required=True)
    args = parser.parse_args()
    try:
        tables = {}
        for path in args.schema:
            for name, fields in parse_schema(path).items():
                if name in tables:
                    raise Error(f"{path}: table {name} declared twice")
                tables[name] = fields
        beans = parse_beans(args.beans, tables)
    except Error as e:
        print(f"generate_beans: {e}", file=sys.stderr)
        return 1
    write(args.header, header(beans))
    for group in dict.fromkeys(b["group"] for b in beans):
        write(os.path.join(args.source_dir, group + ".cpp"), source([b for b in beans if b["group"] == group]))
    write(args.catalog, catalog(beans))
    return 0


if __name__ == "__main__":
    sys.exit(main())
