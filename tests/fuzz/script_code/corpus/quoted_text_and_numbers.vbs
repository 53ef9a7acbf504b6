Function Quote()
Quote = """quoted"" and" & 1.5e3 & " " & 0.25
End Function
