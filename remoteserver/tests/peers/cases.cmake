# The peer tests of the remote server:
# rsrv_peer_tests(<script> CASES <cases...> [TSAN <cases...>] [SLOW <cases...>]),
# each case one CTest entry remoteserver.<script without test_>.<case>.
rsrv_peer_tests(test_program.py CASES banner help_key help_arg quit sigint sigterm devnull parse_error lan_warning
                log_records probe_log blanks password terminal)
rsrv_peer_tests(test_session.py CASES greeting commands lock_disconnect unlock_without_lock two_clients_lock
                TSAN two_clients_lock)
rsrv_peer_tests(test_limits.py CASES fifth_client idle_clients cycle burst TSAN burst)
rsrv_peer_tests(test_speed.py CASES restore adaptive split firmware_command)
rsrv_peer_tests(test_firmware.py CASES merge merge_kind2 merge_hidden_entry read_mem update_firmware big_write
                stop_code)
rsrv_peer_tests(test_hostile.py CASES hostile reset_holding_lock)
rsrv_peer_tests(test_noprobe.py CASES absent select_failures port_taken)
rsrv_peer_tests(test_load.py CASES load load_traced TSAN load load_traced)
rsrv_peer_tests(test_stop.py CASES with_clients unread_replies TSAN with_clients unread_replies)
rsrv_peer_tests(test_tunnel.py CASES registration refused keepalive keepalive_invalid keepalive_silent
                keepalive_closed keepalive_quit challenge encrypted out_of_step encrypted_stop
                TSAN encrypted keepalive_quit encrypted_stop SLOW keepalive keepalive_silent)
rsrv_peer_tests(test_discovery.py CASES lan tunnel)
