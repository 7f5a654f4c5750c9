#pragma once
// The XML data packet: the file form of an in-memory table, as the code tables, the mapping files
// and the staging files use it.
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="CODIGO" fieldtype="string" WIDTH="30"/> ...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW CODIGO="411" .../> ...</ROWDATA></DATAPACKET>
//
// Reading:
// - Encoding: a UTF-8 byte-order mark or encoding="UTF-8" means UTF-8 (stray bytes that are not
//   UTF-8 are taken as Windows-1252 one by one); encoding="windows-1252"/"ISO-8859-1" (and their
//   usual aliases) means Windows-1252; without a declaration the bytes are UTF-8 when they are valid
//   UTF-8 and Windows-1252 otherwise. A UTF-16 file with a byte-order mark is read too. Any other
//   declared encoding is refused.
// - Only the predefined entities and character references are expanded. A document type
//   declaration (DOCTYPE) is refused: data packets never carry one, and refusing it rules out
//   entity tricks of any kind.
// - Field types: "string", "string.uni" (whose WIDTH counts bytes, two per character) and every
//   type not listed here -> Text; "r8", "r4", "fixed", "fixedFMT" -> Float; "i1", "i2", "i4",
//   "i8", "ui1", "ui2", "ui4", "ui8" and "boolean" (TRUE/FALSE -> 1/0) -> Integer; "date",
//   "dateTime" and "time" -> Text, in the packet's own form (e.g. 20160229). Nested datasets are
//   skipped. A FIELD's name is its "fieldname" when it has one, else its "attrname"; ROW
//   attributes are named by "attrname".
// - Values: a missing attribute is NULL; an empty attribute of a number field is NULL; a number
//   field whose text is not a number raises the conversion error.
// - Change-log rows (attribute RowState, a bit set: 1 original, 2 deleted, 4 inserted,
//   8 modified) are resolved to the rows the table shows: a row with the deleted bit is not read;
//   a modified row carries only the fields that changed and updates the row just before it when
//   that row belongs to the change log (original, inserted or modified), else it stands as a row
//   of its own; every other row is read as it is.
// - A table that already has fields keeps them: each of its fields must be in the packet (names
//   compared without case) or the dataset error "<table>: Field '<name>' not found" is raised;
//   values are converted to the table's types and packet fields it lacks are ignored. A table
//   without fields takes the packet's fields.
// - Loading replaces the rows and resets filter, ordering and pending changes. It loads into a
//   separate row set first: on any error the table is left without rows (its declared fields kept).
//   A file that cannot be read, is not well-formed XML or lacks DATAPACKET, METADATA/FIELDS or
//   ROWDATA raises AppError (ErrorKind::Other) naming the file.

#include <string>
#include <string_view>

#include "shell/mem_table.h"

namespace siops {

void loadDataPacket(MemTable& table, const std::string& path);
void loadDataPacketFromBytes(MemTable& table, std::string_view bytes, const std::string& nameForMessages);

// The packet of the table: fields in their order (text "string" with WIDTH, float "r8", integer
// "i4", or "i8" when a value needs it), rows in physical order, a NULL or empty value without
// attribute, floats in their shortest round-trip form, written as UTF-8.
std::string dataPacketBytes(const MemTable& table);
// Writes dataPacketBytes(table) whole or not at all (writeFileAtomically).
void saveDataPacket(const MemTable& table, const std::string& path);

}  // namespace siops
