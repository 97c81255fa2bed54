# The peer tests of the connection server:
# connsrv_peer_tests(<script> CASES <cases...> [TSAN <cases...>] [SLOW <cases...>]),
# each case one CTest entry connserver.<script without test_>.<case>, run in
# a network namespace of its own.
connsrv_peer_tests(test_program.py CASES master_string unknown_arguments command_line_errors second_master
                   library_too_old registration_order child_by_hand child_without_master
                   tunnel_identification_from_the_environment)
