# The program folder's data files. Each generator adds its outputs to the
# global property KARV_PROGRAM_DATA; karv_program_data builds them all.
get_property(karv_data GLOBAL PROPERTY KARV_PROGRAM_DATA)
add_custom_target(karv_program_data ALL DEPENDS ${karv_data})
