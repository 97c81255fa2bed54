/*
 * The DWARF tag, attribute and operation numbers the questions about
 * handles use (the reader's own header stays inside the adapter).
 */
#ifndef ELF_DWARF_INTERNAL_H
#define ELF_DWARF_INTERNAL_H

#include <stdint.h>

/* Names DWARF tags and attributes so that code holding DIEs as opaque pointers can test them
   without the reader's header. The values must equal the numbers stored in debug data, and no tag
   is 0, since a tag of 0 means unset or failed. */
enum : uint16_t {
  ELF_TAG_array = 0x01, ELF_TAG_class = 0x02, ELF_TAG_enumeration = 0x04, ELF_TAG_formal_parameter = 0x05,
  ELF_TAG_member = 0x0d, ELF_TAG_pointer = 0x0f, ELF_TAG_reference = 0x10, ELF_TAG_compile_unit = 0x11,
  ELF_TAG_structure = 0x13, ELF_TAG_subroutine_type = 0x15, ELF_TAG_typedef = 0x16, ELF_TAG_union = 0x17,
  ELF_TAG_inheritance = 0x1c, ELF_TAG_inlined_subroutine = 0x1d, ELF_TAG_ptr_to_member = 0x1f,
  ELF_TAG_subrange = 0x21, ELF_TAG_base_type = 0x24, ELF_TAG_const = 0x26, ELF_TAG_enumerator = 0x28,
  ELF_TAG_subprogram = 0x2e, ELF_TAG_variable = 0x34, ELF_TAG_volatile = 0x35, ELF_TAG_restrict = 0x37,
  ELF_TAG_namespace = 0x39, ELF_TAG_unspecified = 0x3b, ELF_TAG_generic_subrange = 0x45,
};

/* Every value here is below 0x80, so a DIE record's two-word attribute mask can cover it:
   ELF_AT_type, 0x49 or 73, is bit 9 of word 1. */
enum : uint16_t {
  ELF_AT_location = 0x02, ELF_AT_name = 0x03, ELF_AT_byte_size = 0x0b, ELF_AT_bit_offset = 0x0c,
  /* From DWARF 4 on, a high_pc of constant class is a length to add to low_pc, not an address. */
  ELF_AT_bit_size = 0x0d, ELF_AT_low_pc = 0x11, ELF_AT_high_pc = 0x12, ELF_AT_comp_dir = 0x1b,
  ELF_AT_lower_bound = 0x22, ELF_AT_upper_bound = 0x2f, ELF_AT_abstract_origin = 0x31, ELF_AT_artificial = 0x34,
  ELF_AT_count = 0x37, ELF_AT_data_member_location = 0x38, ELF_AT_declaration = 0x3c, ELF_AT_encoding = 0x3e,
  ELF_AT_external = 0x3f, ELF_AT_frame_base = 0x40, ELF_AT_specification = 0x47, ELF_AT_type = 0x49,
  ELF_AT_virtuality = 0x4c, ELF_AT_extension = 0x54, ELF_AT_ranges = 0x55, ELF_AT_call_file = 0x58,
  ELF_AT_object_pointer = 0x64, ELF_AT_signature = 0x69, ELF_AT_data_bit_offset = 0x6b, ELF_AT_rank = 0x71,
};

#endif
