# The peer tests of the connection server:
# connsrv_peer_tests(<script> CASES <cases...> [TSAN <cases...>] [SLOW <cases...>]),
# each case one CTest entry connserver.<script without test_>.<case>, run in
# a network namespace of its own.
connsrv_peer_tests(test_program.py CASES master_string unknown_arguments command_line_errors second_master server_port_taken
                   library_too_old registration_order child_by_hand child_without_master
                   tunnel_identification_from_the_environment)
connsrv_peer_tests(test_commands.py CASES unknown_commands server_commands broken_requests
                   state_around_each_command many_clients_serialised
                   TSAN many_clients_serialised)
connsrv_peer_tests(test_clients.py CASES separate_speeds lock_of_a_client_that_went_away
                   lock_holder_goes_on_while_another_waits second_master_refused bad_string_refused
                   peer_of_another_user
                   TSAN lock_of_a_client_that_went_away lock_holder_goes_on_while_another_waits)
connsrv_peer_tests(test_children.py CASES one_child_per_probe refused_requests_start_nothing
                   identification_is_one_argument child_that_never_comes_up children_end_with_their_master
                   a_child_that_ends_is_told tunnel_password_never_shows
                   TSAN one_child_per_probe children_end_with_their_master
                   SLOW child_that_never_comes_up)
connsrv_peer_tests(test_open.py CASES open_once_and_reopen last_client_closes failed_selection_is_answered
                   library_without_registration_entries hooks_reach_the_client_before_the_reply
                   output_and_text_requests no_output_reaches_another_client
                   TSAN hooks_reach_the_client_before_the_reply no_output_reaches_another_client)
connsrv_peer_tests(test_binding.py CASES rows_call_the_listed_names missing_function)
connsrv_peer_tests(test_web.py CASES dates_and_caching event_stream client_texts_are_escaped authorization_refused
                   connection_limit child_and_its_link accept_failure_ends_the_web_thread
                   TSAN event_stream connection_limit)
connsrv_peer_tests(test_page.py CASES title_heading_and_dashes client_comes_and_goes child_with_link
                   forty_clients_paged hostile_names_stay_text reconnects_after_restart second_visit_uses_the_cache)
# The page's screenshot (two clients and one linked child) goes to the build's screenshots folder.
if(NOT ZELVO_TSAN)
  set_property(TEST connserver.page.child_with_link APPEND PROPERTY ENVIRONMENT
               "ZELVO_SHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
endif()
connsrv_peer_tests(test_rowcover.py CASES connection_rows memory_rows cpu_rows register_rows jtag_rows trace_rows
                   entry_rows pcode_rows device_rows rows_whose_entry_is_missing every_row_is_covered)
connsrv_peer_tests(test_rowchain.py CASES bit_streams_through_the_chain spi_and_raw_commands)
connsrv_peer_tests(test_rowstreams.py CASES replies_by_result channel_data_from_the_target)
connsrv_peer_tests(test_rowentries.py CASES lists_and_records mru_names_and_a_hidden_entry pin_count_must_be_eight
                   files_round_trip)
connsrv_peer_tests(test_rowscripts.py CASES compile_load_and_run)
connsrv_peer_tests(test_rowdevice.py CASES records_flattened)
connsrv_peer_tests(test_rowtables.py CASES connection_table compile_date_of_a_library_without_it memory_table
                   download_and_erase cpu_table register_table four_clients_own_regions
                   TSAN four_clients_own_regions)
connsrv_peer_tests(test_rowmends.py CASES replies_stay_within_their_areas multiple_write_within_its_data_space
                   sizes_that_cannot_be_had zero_sizes_and_fresh_buffers stale_bytes_never_reach_a_client
                   streams_the_client_got_wrong regions_and_names_within_their_spaces counts_beyond_their_areas)
